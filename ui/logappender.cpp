/*
 * Gathers log texts and writes them to the view in one batch per event loop pass, then scrolls to
 * the end.
 */
#include "ui/logappender.h"

#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>

#include <utility>

LogAppender::LogAppender(QTextBrowser *view)
    : QObject(view)
    , view(view)
{
}

void LogAppender::append(const QString &text)
{
    pending += text;
    if (flushQueued)
        return;
    flushQueued = true;
    // Queued behind the events already waiting, which may bring more texts.
    QMetaObject::invokeMethod(this, &LogAppender::flush, Qt::QueuedConnection);
}

void LogAppender::flush()
{
    // Cleared first, so a text appended from here on queues a new flush.
    flushQueued = false;
    if (pending.isEmpty())
        return;
    // A cursor of its own leaves the user's selection alone.
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    end.insertText(std::exchange(pending, QString()));
    QScrollBar *const scrollBar = view->verticalScrollBar();
    scrollBar->setSliderPosition(scrollBar->maximum());
}
