#include "convert/transportstreampackets.h"

#include <QFile>

namespace {

constexpr int packetSize = 188;
constexpr char syncByte = 0x47;
constexpr int patPid = 0;
// Enough for the tables, which are repeated many times a second.
constexpr qint64 tableSearchBytes = 4 * 1024 * 1024;
constexpr qint64 tableReadBytes = 64 * packetSize * packetSize;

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

// Calls visit(packet) for every aligned packet until it returns true.
template<typename Visit>
void forEachPacket(const uchar *data, qint64 size, Visit visit)
{
    qint64 at = 0;
    while (at + packetSize <= size) {
        if (data[at] != syncByte) {
            ++at;
            continue;
        }
        if (visit(data + at))
            return;
        at += packetSize;
    }
}

} // namespace

qint64 packetBytesOfPids(const char *data, qint64 size, const QSet<int> &pids)
{
    qint64 bytes = 0;
    if (pids.isEmpty())
        return bytes;
    forEachPacket(reinterpret_cast<const uchar *>(data), size, [&](const uchar *packet) {
        if (pids.contains(pidOf(packet)))
            bytes += packetSize;
        return false;
    });
    return bytes;
}

qint64 fileBytesOfPids(const QString &path, const QSet<int> &pids)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    if (file.size() == 0)
        return 0;
    const uchar *const mapped = file.map(0, file.size());
    if (!mapped)
        return -1;
    const qint64 bytes = packetBytesOfPids(reinterpret_cast<const char *>(mapped), file.size(), pids);
    file.unmap(const_cast<uchar *>(mapped));
    return bytes;
}

QList<ProgramStream> programStreams(const QByteArray &data)
{
    const auto *const bytes = reinterpret_cast<const uchar *>(data.constData());
    int mapPid = -1;
    QList<ProgramStream> streams;
    forEachPacket(bytes, data.size(), [&](const uchar *packet) {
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
            streams << ProgramStream{((entry[1] & 0x1F) << 8) | entry[2], entry[0]};
            entry += 5 + (((entry[3] & 0x0F) << 8) | entry[4]);
        }
        return true;
    });
    return streams;
}

bool hasOnlyHevcVideo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The tables come first in a recording; read on only while none was found.
    QByteArray start;
    QList<ProgramStream> streams;
    while (streams.isEmpty() && start.size() < tableSearchBytes && !file.atEnd()) {
        start += file.read(tableReadBytes);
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
