/*
 * Passes a run's words to the status bar and its share and end to the taskbar presenter, keeping
 * no progress of its own.
 */
#include "progress/windowprogresspresenter.h"

#include "progress/taskbarpresenter.h"

#include <QStatusBar>
#include <QWidget>

WindowProgressPresenter::WindowProgressPresenter(QStatusBar *statusBar, QWidget *window)
    : QObject(window)
    , statusBar(statusBar)
    , taskbar(new TaskbarPresenter(window))
{
}

void WindowProgressPresenter::showStatus(const QString &text)
{
    // Compared with what the bar shows now, so a text that was cleared or replaced meanwhile is
    // shown again.
    if (text != statusBar->currentMessage())
        statusBar->showMessage(text);
}

void WindowProgressPresenter::clearStatus()
{
    statusBar->clearMessage();
}

void WindowProgressPresenter::showShare(double fraction)
{
    taskbar->runProgressed(fraction);
}

void WindowProgressPresenter::showEnd(bool failed)
{
    taskbar->runEnded(failed);
}
