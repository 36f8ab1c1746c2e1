/*
 * Passes a run's share on to the taskbar and takes a failure mark away once the window is
 * activated. runProgressed, runEnded and the event filter work through the last share sent and a
 * note of whether a failure is showing. The taskbar object is made by whichever call needs it
 * first, so the destructor clears it only if one exists.
 */
#include "progress/taskbarpresenter.h"

#include "progress/taskbarprogress.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

TaskbarPresenter::TaskbarPresenter(QWidget *window)
    : QObject(window)
    , window(window)
{
    window->installEventFilter(this);
}

TaskbarPresenter::~TaskbarPresenter()
{
    if (progress)
        progress->clear();
}

TaskbarProgress &TaskbarPresenter::taskbar()
{
    if (!progress)
        progress = createTaskbarProgress(window);
    return *progress;
}

void TaskbarPresenter::runProgressed(double fraction)
{
    failureShown = false;
    // 0.3721 and 0.3729 both give 372, so the second is not sent.
    const int perMille = int(std::floor(fraction * 1000.0));
    if (perMille == sentPerMille)
        return;
    sentPerMille = perMille;
    taskbar().showProgress(fraction);
}

void TaskbarPresenter::runEnded(bool failed)
{
    // No share from 0 to 1 gives -1, so the next run's first share is sent even if it equals this
    // run's last.
    sentPerMille = -1;
    failureShown = failed;
    if (failed)
        taskbar().showFailed();
    else
        taskbar().clear();
}

bool TaskbarPresenter::eventFilter(QObject *watched, QEvent *event)
{
    // The user has come back to the window and sees the verdict there.
    if (failureShown && watched == window && event->type() == QEvent::WindowActivate) {
        failureShown = false;
        taskbar().clear();
    }
    return QObject::eventFilter(watched, event);
}
