#pragma once

#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// What the streams an MP4 was meant to keep amount to in its source.
struct KeptStreams
{
    qint64 leftOutBytes = -1; // the bytes of the streams left out; -1 when unknown
    double seconds = -1;      // the playing time the kept streams span; -1 when unknown
    QString readFailure;      // why the source could not be read to its end, if so
};

// Measures KeptStreams on a thread of its own: the left-out bytes take a read of
// the whole source, which on a big recording would hold the window for seconds.
class KeptShareScan
{
public:
    KeptShareScan(const QString &sourcePath, const QSet<int> &leftOutPids, const QSet<int> &keptPids);
    // Stops the read and waits for the thread, which ends within one piece of the file.
    ~KeptShareScan();

    KeptShareScan(const KeptShareScan &) = delete;
    KeptShareScan &operator=(const KeptShareScan &) = delete;

    // Runs the scan and waits for it in a local event loop, so the window stays
    // responsive. Returns early, with nothing known, once stopRequested says so.
    KeptStreams run(const std::function<bool()> &stopRequested);

private:
    const QString sourcePath;
    const QSet<int> leftOutPids;
    const QSet<int> keptPids;
    std::atomic<bool> stop{false};
    KeptStreams measured;
    std::unique_ptr<QThread> thread;
};
