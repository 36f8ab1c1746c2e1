#include "convert/keptsharescan.h"

#include "convert/streamtimespan.h"
#include "convert/transportstreampackets.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

// How often the wait looks whether the run is stopping.
constexpr int stopPollMs = 20;

} // namespace

KeptShareScan::KeptShareScan(const QString &sourcePath, const QSet<int> &leftOutPids, const QSet<int> &keptPids)
    : sourcePath(sourcePath)
    , leftOutPids(leftOutPids)
    , keptPids(keptPids)
{
}

KeptShareScan::~KeptShareScan()
{
    stop = true;
    if (thread)
        thread->wait();
}

KeptStreams KeptShareScan::run(const std::function<bool()> &stopRequested)
{
    // The thread writes measured only; it is read after the thread has finished.
    thread.reset(QThread::create([this] {
        measured.leftOutBytes = fileBytesOfPids(sourcePath, leftOutPids, &measured.readFailure, &stop);
        if (!stop)
            measured.seconds = pidsTimeSpanSeconds(sourcePath, keptPids);
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
        if (stopRequested())
            loop.quit();
    });
    stopPoll.start(stopPollMs);
    thread->start();
    loop.exec();
    if (!thread->isFinished()) {
        stop = true;
        thread->wait();
        return KeptStreams();
    }
    return measured;
}
