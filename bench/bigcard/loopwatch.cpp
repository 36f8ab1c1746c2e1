#include "loopwatch.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

QString lastLogLine(const QTextBrowser *log)
{
    // The document ends in an empty block after the last line break.
    QTextBlock block = log->document()->lastBlock();
    while (block.isValid() && block.text().isEmpty())
        block = block.previous();
    return block.text();
}

LoopWatch::LoopWatch(const QTextBrowser *log, std::uintptr_t stackBase)
    : log(log)
    , stackBase(stackBase)
{
}

void LoopWatch::start()
{
    clock.start();
    lastTickNs = 0;
    lineAtLastTick = lastLogLine(log);
}

void LoopWatch::tick()
{
    const qint64 now = clock.nsecsElapsed();
    const QString line = lastLogLine(log);
    if (now - lastTickNs > longestGap) {
        longestGap = now - lastTickNs;
        longestGapEnd = now;
        lineBefore = lineAtLastTick;
        lineAfter = line;
    }
    lastTickNs = now;
    lineAtLastTick = line;
    // Served inside nested event processing, a firing sits as deep as the nesting goes.
    const int here = 0;
    const std::uintptr_t depth = stackBase - reinterpret_cast<std::uintptr_t>(&here);
    if (depth > deepestStack)
        deepestStack = depth;
}
