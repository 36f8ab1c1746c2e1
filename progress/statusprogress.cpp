/*
 * Passes a run's status line to the presenter and keeps the highest share shown so far, which
 * runStarted sets back to 0 for the next run.
 */
#include "progress/statusprogress.h"

#include "progress/progresspresenter.h"
#include "progress/progressmodel.h"

StatusProgress::StatusProgress(ProgressPresenter &presenter)
    : presenter(presenter)
{
}

void StatusProgress::runStarted()
{
    shown = 0.0;
    presenter.clearStatus();
}

void StatusProgress::show(const Item &item, double fraction, qint64 elapsedMs)
{
    // Totals can change during a run and lower the fraction: after 0.40, a 0.35 still shows 0.40,
    // and the time left is worked out from that too.
    shown = qMax(shown, fraction);
    presenter.showStatus(progressStatusText(item.action, item.name, item.unit, item.number, item.count, shown,
                                            secondsLeft(elapsedMs, shown)));
}

void StatusProgress::clear()
{
    presenter.clearStatus();
}
