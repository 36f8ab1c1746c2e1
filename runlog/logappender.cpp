#include "runlog/logappender.h"

#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>

#include <utility>

LogAppender::LogAppender(QTextBrowser *view)
    : QObject(view)
    , view(view)
{
    nextPass.setSingleShot(true);
    nextPass.setInterval(0);
    connect(&nextPass, &QTimer::timeout, this, &LogAppender::flush);
}

void LogAppender::append(const QString &text)
{
    pending += text;
    if (!nextPass.isActive())
        nextPass.start();
}

void LogAppender::flush()
{
    nextPass.stop();
    if (pending.isEmpty())
        return;
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    end.insertText(std::exchange(pending, QString()));
    QScrollBar *const scrollBar = view->verticalScrollBar();
    scrollBar->setSliderPosition(scrollBar->maximum());
}
