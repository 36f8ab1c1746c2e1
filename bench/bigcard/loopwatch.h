#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>

class QTextBrowser;

// Watches an event loop from a timer that should fire every few milliseconds: the
// longest wait between two firings, the log's last line on either side of it, and
// the deepest stack a firing was served at.
class LoopWatch
{
public:
    LoopWatch(const QTextBrowser *log, std::uintptr_t stackBase);

    void start();
    // Called from the timer.
    void tick();
    qint64 elapsedNs() const { return clock.nsecsElapsed(); }

    qint64 longestGapNs() const { return longestGap; }
    qint64 longestGapEndNs() const { return longestGapEnd; }
    QString lineBeforeLongestGap() const { return lineBefore; }
    QString lineAfterLongestGap() const { return lineAfter; }
    std::uintptr_t deepestStackBytes() const { return deepestStack; }

private:
    const QTextBrowser *const log;
    const std::uintptr_t stackBase;
    QElapsedTimer clock;
    qint64 lastTickNs = 0;
    QString lineAtLastTick;
    qint64 longestGap = 0;
    qint64 longestGapEnd = 0;
    QString lineBefore;
    QString lineAfter;
    std::uintptr_t deepestStack = 0;
};

// The log's last non-empty line.
QString lastLogLine(const QTextBrowser *log);
