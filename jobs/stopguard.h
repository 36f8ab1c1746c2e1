#pragma once

#include <QObject>

#include <atomic>

class QEventLoop;

// Whether the run is stopping: set once, when the user chose to stop and quit,
// and never cleared. Whatever could still ask, delete, start or probe something
// asks this first, on whichever thread it runs; whatever holds something running
// is told by stopRequested() and lets go of it there.
class StopGuard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isStopping() const { return stopping; }

    // Runs loop until it quits or the run stops; never enters it once the run
    // is stopping. True when it ended and the run is not stopping.
    bool wait(QEventLoop &loop) const;

    // The first call emits stopRequested(); later calls do nothing.
    void stop();

signals:
    void stopRequested();

private:
    std::atomic<bool> stopping{false};
};
