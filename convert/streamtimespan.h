#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// The playing time that chosen streams of a transport stream span, from the
// presentation time stamps of their own packets, without the conversion tool.

// The lowest and the highest presentation time stamp (90 kHz units) that starts a
// packet of the given PIDs in data; -1 each when there is none.
struct PtsBounds
{
    qint64 lowest = -1;
    qint64 highest = -1;

    bool operator==(const PtsBounds &other) const { return lowest == other.lowest && highest == other.highest; }
};
PtsBounds ptsBounds(const QByteArray &data, const QSet<int> &pids);

// Seconds from the earliest stamp near the start of the file to the latest near
// its end, as the tool estimates a recording's duration; -1 when unknown. Reads
// only the file's first few megabytes and as many of its last as it takes to find
// a stamp (at most 64 MiB).
double pidsTimeSpanSeconds(const QString &path, const QSet<int> &pids);

// The same over every stream of the file's first program: the recording's own
// playing time. -1 when unknown.
double recordingSeconds(const QString &path);
