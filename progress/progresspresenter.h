#pragma once

class QString;

// Where a run's progress is shown: a window's status bar and taskbar button, or
// a terminal's status line.
class ProgressPresenter
{
public:
    virtual ~ProgressPresenter() = default;

    // "Converting cam0_12.ts · file 4 of 60 · 37% · about 2 min left", each time it is looked at.
    virtual void showStatus(const QString &text) = 0;
    virtual void clearStatus() = 0;
    // The run's share done, 0 to 1, each time it is looked at.
    virtual void showShare(double fraction) = 0;
    // The run has its verdict; failed when it counted failures.
    virtual void showEnd(bool failed) = 0;
};
