/*
 * The constructor starts a worker thread that fills counted through censusOfFile; result() and the
 * destructor both join that thread before they go on.
 */
#include "convert/sourcecensusscan.h"

#include <QEventLoop>
#include <QThread>

SourceCensusScan::SourceCensusScan(const QString &sourcePath, const StopGuard &runStop)
    : path(sourcePath)
    , runStop(runStop)
{
    QObject::connect(&runStop, &StopGuard::stopRequested, &abandon, &StopGuard::stop);
    // A stop requested before the connection was made sends no further signal here, so it is
    // passed on by hand.
    if (runStop.isStopping())
        abandon.stop();
    thread.reset(QThread::create([this] { counted = censusOfFile(path, &abandon); }));
    thread->start();
}

SourceCensusScan::~SourceCensusScan()
{
    abandon.stop();
    thread->wait();
}

const FileCensus &SourceCensusScan::result()
{
    if (!thread->isFinished()) {
        QEventLoop loop;
        QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        // The thread may have finished before the connection was made.
        if (!thread->isFinished())
            runStop.wait(loop);
    }
    thread->wait();
    return counted;
}
