/*
 * Keeps a one-way stop flag and lets a nested event loop end early when it is raised.
 */
#include "jobs/stopguard.h"

#include <QEventLoop>

bool StopGuard::wait(QEventLoop &loop) const
{
    if (stopping)
        return false;
    const QMetaObject::Connection ending = connect(this, &StopGuard::stopRequested, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(ending);
    return !stopping;
}

void StopGuard::stop()
{
    // The exchange lets exactly one caller through to the signal, even when two threads call at
    // once.
    if (stopping.exchange(true))
        return;
    emit stopRequested();
}
