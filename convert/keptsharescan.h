#pragma once

#include <QSet>
#include <QString>

class StopGuard;
struct FileCensus;

// What the streams an MP4 was meant to keep amount to in its source.
struct KeptStreams
{
    qint64 leftOutBytes = -1; // the bytes of the streams left out; -1 when unknown
    double seconds = -1;      // the playing time the kept streams span; -1 when unknown
    QString readFailure;      // why the source could not be read to its end, if so
};

// Measures KeptStreams on a thread of its own: the left-out bytes take a read of
// the whole source, which on a big recording would hold the window for seconds.
// A census of the whole source already taken saves that read.
class KeptShareScan
{
public:
    KeptShareScan(const QString &sourcePath, const QSet<int> &leftOutPids, const QSet<int> &keptPids,
                  const FileCensus *census = nullptr);

    // Runs the scan and waits for it in a local event loop, so the window stays
    // responsive. Returns with nothing known once stop is stopping; the read then
    // ends within one piece of the file.
    KeptStreams run(const StopGuard &stop);

private:
    const QString sourcePath;
    const QSet<int> leftOutPids;
    const QSet<int> keptPids;
    const FileCensus *const census;
    KeptStreams measured;
};
