#include "convert/streamtimespan.h"

#include "convert/transportstreampackets.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr int packetSize = 188;
constexpr char syncByte = 0x47;
// Stamps recur every frame; this much of each end holds some of every kept stream.
constexpr qint64 endReadBytes = 4 * 1024 * 1024;
constexpr qint64 maxTailReadBytes = 64 * 1024 * 1024;
constexpr qint64 ptsWrap = qint64(1) << 33;
constexpr double ptsPerSecond = 90000.0;

// The stamp of a PES header at the start of a packet's payload, or -1.
qint64 packetPts(const uchar *packet)
{
    if (!(packet[1] & 0x40) || !(packet[3] & 0x10))
        return -1;
    int at = 4;
    if (packet[3] & 0x20)
        at += 1 + packet[4];
    if (at + 14 > packetSize)
        return -1;
    const uchar *const pes = packet + at;
    const bool startCode = pes[0] == 0 && pes[1] == 0 && pes[2] == 1;
    // Streams without the optional header (padding, private_2, ...) carry no stamp.
    if (!startCode || (pes[6] & 0xC0) != 0x80 || !(pes[7] & 0x80))
        return -1;
    const uchar *const pts = pes + 9;
    return (qint64(pts[0] & 0x0E) << 29) | (qint64(pts[1]) << 22) | (qint64(pts[2] & 0xFE) << 14)
        | (qint64(pts[3]) << 7) | (pts[4] >> 1);
}

QByteArray readAt(QFile &file, qint64 offset, qint64 bytes)
{
    return file.seek(offset) ? file.read(bytes) : QByteArray();
}

} // namespace

PtsBounds ptsBounds(const QByteArray &data, const QSet<int> &pids)
{
    const auto *const bytes = reinterpret_cast<const uchar *>(data.constData());
    PtsBounds bounds;
    qint64 at = 0;
    while (at + packetSize <= data.size()) {
        if (bytes[at] != uchar(syncByte)) {
            ++at;
            continue;
        }
        const uchar *const packet = bytes + at;
        at += packetSize;
        if (!pids.contains(((packet[1] & 0x1F) << 8) | packet[2]))
            continue;
        const qint64 pts = packetPts(packet);
        if (pts < 0)
            continue;
        bounds.lowest = bounds.lowest < 0 ? pts : std::min(bounds.lowest, pts);
        bounds.highest = std::max(bounds.highest, pts);
    }
    return bounds;
}

double pidsTimeSpanSeconds(const QString &path, const QSet<int> &pids)
{
    QFile file(path);
    if (pids.isEmpty() || !file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 size = file.size();
    const PtsBounds start = ptsBounds(readAt(file, 0, endReadBytes), pids);
    // Back from the end, further each time, until a stamp turns up: the chosen
    // streams may stop a while before the file does.
    PtsBounds end;
    for (qint64 tailBytes = endReadBytes; end.highest < 0 && tailBytes <= maxTailReadBytes; tailBytes *= 2) {
        // From a packet boundary counted from the start, as the file is cut.
        const qint64 tailOffset = std::max<qint64>(0, (size - tailBytes) / packetSize * packetSize);
        end = ptsBounds(readAt(file, tailOffset, tailBytes), pids);
        if (tailOffset == 0)
            break;
    }
    if (start.lowest < 0 || end.highest < 0)
        return -1;
    qint64 span = end.highest - start.lowest;
    // The 33-bit clock ran over once between the two ends.
    if (span < 0)
        span += ptsWrap;
    return span / ptsPerSecond;
}

double recordingSeconds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QSet<int> pids;
    for (const ProgramStream &stream : programStreams(file.read(endReadBytes)))
        pids << stream.pid;
    return pidsTimeSpanSeconds(path, pids);
}
