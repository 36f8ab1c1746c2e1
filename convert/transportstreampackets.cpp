#include "convert/transportstreampackets.h"

#include "convert/checkedread.h"
#include "convert/packetcensus.h"

#include <QFile>

namespace {

constexpr int packetSize = 188;
constexpr char syncByte = 0x47;
constexpr int patPid = 0;
// Enough for the tables, which are repeated many times a second.
constexpr qint64 tableSearchBytes = 4 * 1024 * 1024;
constexpr qint64 tableReadBytes = 348 * packetSize; // about 64 KiB

constexpr int hevcStreamType = 0x24;
// Video kinds an MP4 may hold next to HEVC, which the "hvc1" tag would not fit.
const QSet<int> otherVideoStreamTypes{0x01, 0x02, 0x10, 0x1B};

int pidOf(const uchar *packet)
{
    return ((packet[1] & 0x1F) << 8) | packet[2];
}

// The start of a table section in a packet that begins one, or nullptr.
const uchar *sectionStart(const uchar *packet)
{
    const bool unitStart = packet[1] & 0x40;
    if (!unitStart)
        return nullptr;
    int offset = 4;
    if (packet[3] & 0x20)
        offset += 1 + packet[4];
    if (offset >= packetSize)
        return nullptr;
    offset += 1 + packet[offset]; // pointer field
    return offset + 3 < packetSize ? packet + offset : nullptr;
}

// Calls visit(packet) for every aligned packet until it returns true. Returns
// where the first packet not visited, or not wholly in data, begins.
template<typename Visit>
qint64 forEachPacket(const uchar *data, qint64 size, Visit visit)
{
    qint64 at = 0;
    while (at + packetSize <= size) {
        if (data[at] != syncByte) {
            ++at;
            continue;
        }
        if (visit(data + at))
            return at;
        at += packetSize;
    }
    return at;
}

} // namespace

qint64 packetBytesOfPids(const char *data, qint64 size, const QSet<int> &pids)
{
    PacketCensus census;
    census.scan(data, size);
    return census.bytesOf(pids);
}

qint64 fileBytesOfPids(const QString &path, const QSet<int> &pids, QString *readFailure,
                       const StopGuard *stop)
{
    const FileCensus counted = censusOfFile(path, stop);
    if (readFailure && !counted.readFailure.isEmpty())
        *readFailure = counted.readFailure;
    return counted.complete ? counted.census.bytesOf(pids) : -1;
}

bool ProgramMapReader::read(const uchar *packet)
{
    if (complete)
        return true;
    const int pid = pidOf(packet);
    if (pid != patPid && pid != mapPid)
        return false;
    const uchar *const section = sectionStart(packet);
    if (!section)
        return false;
    const uchar *const packetEnd = packet + packetSize;
    const int sectionLength = ((section[1] & 0x0F) << 8) | section[2];
    // Tables longer than one packet are not followed; recorders' tables are short.
    const uchar *const sectionEnd = section + 3 + sectionLength - 4; // CRC dropped
    if (sectionEnd > packetEnd || sectionLength < 9)
        return false;
    if (pid == patPid && section[0] == 0x00) {
        for (const uchar *entry = section + 8; entry + 4 <= sectionEnd; entry += 4) {
            const int programNumber = (entry[0] << 8) | entry[1];
            if (programNumber != 0) {
                mapPid = ((entry[2] & 0x1F) << 8) | entry[3];
                break;
            }
        }
        return false;
    }
    if (pid != mapPid || section[0] != 0x02 || sectionLength < 13)
        return false;
    const int programInfoLength = ((section[10] & 0x0F) << 8) | section[11];
    const uchar *entry = section + 12 + programInfoLength;
    while (entry + 5 <= sectionEnd) {
        found << ProgramStream{((entry[1] & 0x1F) << 8) | entry[2], entry[0]};
        entry += 5 + (((entry[3] & 0x0F) << 8) | entry[4]);
    }
    complete = true;
    return true;
}

QList<ProgramStream> programStreams(const QByteArray &data)
{
    ProgramMapReader reader;
    forEachPacket(reinterpret_cast<const uchar *>(data.constData()), data.size(),
                  [&reader](const uchar *packet) { return reader.read(packet); });
    return reader.streams();
}

bool hasOnlyHevcVideo(const QString &path, QString *readFailure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 end = file.size();
    // The tables come first in a recording; read on only while none was found.
    QByteArray start;
    QList<ProgramStream> streams;
    QString failure;
    while (streams.isEmpty() && start.size() < tableSearchBytes) {
        const qint64 had = start.size();
        start.resize(int(had + tableReadBytes));
        const qint64 got = checkedRead(file, start.data() + had, tableReadBytes, end, failure);
        start.resize(int(had + qMax<qint64>(got, 0)));
        if (got < 0) {
            if (readFailure)
                *readFailure = failure;
            return false;
        }
        if (got == 0)
            break;
        streams = programStreams(start);
    }
    bool hevc = false;
    for (const ProgramStream &stream : qAsConst(streams)) {
        if (otherVideoStreamTypes.contains(stream.streamType))
            return false;
        hevc = hevc || stream.streamType == hevcStreamType;
    }
    return hevc;
}
