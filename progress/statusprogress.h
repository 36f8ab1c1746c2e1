#pragma once

#include <QString>

class ProgressPresenter;

// Words where a run is, for its presenter. The share shown never goes back,
// even when a later look at the card finds more to do.
class StatusProgress
{
public:
    explicit StatusProgress(ProgressPresenter &presenter);

    // What the run works on now, e.g. "Converting", "cam0_12.ts", "file", 4 of 60.
    struct Item
    {
        QString action;
        QString name;
        QString unit;
        int number = 0;
        int count = 0;
    };

    void runStarted();
    // elapsedMs is the run's time so far.
    void show(const Item &item, double fraction, qint64 elapsedMs);
    // The share last shown, 0 to 1.
    double shownFraction() const { return shown; }
    void clear();

private:
    ProgressPresenter &presenter;
    double shown = 0.0;
};
