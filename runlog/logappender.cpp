#include "runlog/logappender.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>

#include <algorithm>
#include <utility>

namespace {

// Twenty batches a second read as a steady scroll, and cost a fraction of one
// insert per text: laying out an insert costs about as much as a whole batch.
constexpr qint64 batchIntervalMs = 50;

} // namespace

LogAppender::LogAppender(QTextBrowser *view)
    : QObject(view)
    , view(view)
{
    nextBatch.setSingleShot(true);
    connect(&nextBatch, &QTimer::timeout, this, &LogAppender::flush);
    // A modal box's blocking reaches the window's children too.
    view->installEventFilter(this);
}

void LogAppender::append(const QString &text)
{
    pending += text;
    if (nextBatch.isActive())
        return;
    const qint64 wait = sinceBatch.isValid() ? std::max<qint64>(0, batchIntervalMs - sinceBatch.elapsed()) : 0;
    nextBatch.start(static_cast<int>(wait));
}

void LogAppender::flush()
{
    nextBatch.stop();
    if (pending.isEmpty())
        return;
    sinceBatch.start();
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    end.insertText(std::exchange(pending, QString()));
    QScrollBar *const scrollBar = view->verticalScrollBar();
    scrollBar->setSliderPosition(scrollBar->maximum());
}

bool LogAppender::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view && event->type() == QEvent::WindowBlocked)
        flush();
    return QObject::eventFilter(watched, event);
}
