#include "progress/statusprogress.h"

#include "progress/progressmodel.h"

#include <QStatusBar>

StatusBarProgress::StatusBarProgress(QStatusBar *statusBar)
    : statusBar(statusBar)
{
}

void StatusBarProgress::runStarted()
{
    shown = 0.0;
    statusBar->clearMessage();
}

void StatusBarProgress::show(const Item &item, double fraction, qint64 elapsedMs)
{
    shown = qMax(shown, fraction);
    const QString text = progressStatusText(item.action, item.name, item.unit, item.number, item.count, shown,
                                            secondsLeft(elapsedMs, shown));
    if (text != statusBar->currentMessage())
        statusBar->showMessage(text);
}

void StatusBarProgress::clear()
{
    statusBar->clearMessage();
}
