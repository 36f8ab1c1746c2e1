#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

class StopGuard;

// Reading a transport stream's own 188-byte packets, without the conversion tool.

// Bytes in whole packets whose PID is in pids. Bytes between packets (a damaged
// stretch) belong to no PID.
qint64 packetBytesOfPids(const char *data, qint64 size, const QSet<int> &pids);

// The same for a file, read in pieces; -1 when it cannot be read, with
// readFailure (when given) set if a read failed or the file ended early. Also -1
// when stop is given and is stopping before the end (looked at before every piece).
qint64 fileBytesOfPids(const QString &path, const QSet<int> &pids, QString *readFailure = nullptr,
                       const StopGuard *stop = nullptr);

struct ProgramStream
{
    int pid = -1;
    int streamType = -1; // as the program map table gives it, e.g. 0x24 for HEVC

    bool operator==(const ProgramStream &other) const
    {
        return pid == other.pid && streamType == other.streamType;
    }
};

// Reads the first program's elementary streams from the first program map table
// that follows a program association table, one packet at a time.
class ProgramMapReader
{
public:
    // True once the streams are known; later packets are not looked at.
    bool read(const uchar *packet);
    const QList<ProgramStream> &streams() const { return found; }

private:
    int mapPid = -1;
    bool complete = false;
    QList<ProgramStream> found;
};

// The elementary streams of the first program, from the first program map table
// in data; empty when there is none.
QList<ProgramStream> programStreams(const QByteArray &data);

// True when the first program's video is HEVC and nothing else, so that every
// video stream may carry the "hvc1" sample entry. Reads the start of the file;
// false, with readFailure (when given) set, where a read fails or it ends early.
bool hasOnlyHevcVideo(const QString &path, QString *readFailure = nullptr);
