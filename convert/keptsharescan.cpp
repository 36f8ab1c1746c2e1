/*
 * Measures on a worker thread while a local event loop runs in the calling thread, and hands back
 * the figures only if the wait was not stopped.
 */
#include "convert/keptsharescan.h"

#include "convert/packetcensus.h"
#include "convert/streamtimespan.h"
#include "convert/transportstreampackets.h"
#include "jobs/stopguard.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

KeptShareScan::KeptShareScan(const QString &sourcePath, const QSet<int> &leftOutPids, const QSet<int> &keptPids,
                             const FileCensus *census)
    : sourcePath(sourcePath)
    , leftOutPids(leftOutPids)
    , keptPids(keptPids)
    , census(census)
{
}

KeptStreams KeptShareScan::run(const StopGuard &stop)
{
    // The thread writes measured only; it is read after the thread has finished.
    const std::unique_ptr<QThread> thread(QThread::create([this, &stop] {
        if (census && census->complete)
            measured.leftOutBytes = census->census.bytesOf(leftOutPids);
        else
            measured.leftOutBytes = fileBytesOfPids(sourcePath, leftOutPids, &measured.readFailure, &stop);
        // This call is not given stop, so a scan that is already stopping must not begin it.
        if (!stop.isStopping())
            measured.seconds = pidsTimeSpanSeconds(sourcePath, keptPids);
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    const bool ended = stop.wait(loop);
    // Needed after a stop too: the thread still uses this object and stop, and must end before
    // either goes.
    thread->wait();
    return ended ? measured : KeptStreams();
}
