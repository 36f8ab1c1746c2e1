#include "convert/packetcensus.h"

#include "convert/checkedread.h"
#include "jobs/stopguard.h"

#include <QFile>

#include <cstring>

namespace {

constexpr int packetSize = 188;
constexpr char syncByte = 0x47;
constexpr int nullPid = 0x1FFF;
constexpr qint64 scanChunkBytes = 4096 * packetSize;

} // namespace

PacketCensus::PacketCensus()
    : tallies(pidCount)
    , states(pidCount)
{
}

qint64 PacketCensus::scan(const char *data, qint64 size)
{
    const auto *const bytes = reinterpret_cast<const uchar *>(data);
    qint64 at = 0;
    while (at + packetSize <= size) {
        // Bytes between packets (a damaged stretch) belong to no PID.
        if (bytes[at] != uchar(syncByte)) {
            ++at;
            continue;
        }
        count(bytes + at);
        at += packetSize;
    }
    return at;
}

void PacketCensus::count(const uchar *packet)
{
    const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
    PidTally &tally = tallies[size_t(pid)];
    tally.bytes += packetSize;
    if (pid == nullPid)
        return;
    if (!tablesRead)
        readTables(packet);
    PidState &state = states[size_t(pid)];
    const bool inError = packet[1] & 0x80;
    const bool unitStart = packet[1] & 0x40;
    const bool hasAdaptation = packet[3] & 0x20;
    const bool hasPayload = packet[3] & 0x10;
    const int continuity = packet[3] & 0x0F;
    const bool flagged = hasAdaptation && packet[4] > 0;
    const bool discontinuity = flagged && (packet[5] & 0x80);
    const bool randomAccess = flagged && (packet[5] & 0x40);

    // The counter steps with every packet that carries payload; a repeat of the
    // last packet is allowed once, and a marked discontinuity starts it afresh.
    const int last = state.lastContinuity;
    state.lastContinuity = continuity;
    const int expected = hasPayload ? (last + 1) & 0x0F : last;
    const bool gap = last >= 0 && !discontinuity && continuity != expected && !(hasPayload && continuity == last);
    if ((gap || inError) && state.unitOpen)
        state.unitDamaged = true;
    if (gap)
        state.frames.resync();
    if (!hasPayload)
        return;
    if (unitStart) {
        // As in the tool's demuxer, a loss or an error flag found on a unit's first
        // packet is charged to the unit that it ends.
        closeUnit(pid);
        state.unitOpen = true;
        ++tally.units;
        if (randomAccess)
            tally.keySeen = true;
        else if (!tally.keySeen)
            ++tally.unitsBeforeKey;
    }
    if (state.unitOpen && tally.framed)
        countFrames(packet, unitStart, state, tally);
}

void PacketCensus::readTables(const uchar *packet)
{
    if (!tables.read(packet))
        return;
    tablesRead = true;
    for (const ProgramStream &stream : tables.streams()) {
        const AudioFrameCounter::Kind kind = AudioFrameCounter::kindOf(stream.streamType);
        if (kind == AudioFrameCounter::Kind::None || stream.pid < 0 || stream.pid >= pidCount)
            continue;
        states[size_t(stream.pid)].frames = AudioFrameCounter(kind);
        tallies[size_t(stream.pid)].framed = true;
    }
}

void PacketCensus::countFrames(const uchar *packet, bool unitStart, PidState &state, PidTally &tally)
{
    int payload = 4;
    if (packet[3] & 0x20)
        payload += 1 + packet[4];
    // A unit begins with its PES header, which is no part of the stream.
    if (unitStart && payload + 9 <= packetSize && packet[payload] == 0 && packet[payload + 1] == 0
        && packet[payload + 2] == 1)
        payload += 9 + packet[payload + 8];
    if (payload >= packetSize)
        return;
    const qint64 frames = state.frames.feed(packet + payload, packetSize - payload);
    tally.frames += frames;
    state.unitFrames += frames;
}

void PacketCensus::closeUnit(int pid)
{
    PidState &state = states[size_t(pid)];
    PidTally &tally = tallies[size_t(pid)];
    if (state.unitOpen && state.unitDamaged) {
        ++tally.damagedUnits;
        tally.damagedFrames += state.unitFrames;
    }
    state.unitOpen = false;
    state.unitDamaged = false;
    state.unitFrames = 0;
}

void PacketCensus::finish()
{
    for (int pid = 0; pid < pidCount; ++pid)
        closeUnit(pid);
}

const PidTally &PacketCensus::tally(int pid) const
{
    static const PidTally none;
    return pid >= 0 && pid < pidCount ? tallies[size_t(pid)] : none;
}

qint64 PacketCensus::bytesOf(const QSet<int> &pids) const
{
    qint64 bytes = 0;
    for (const int pid : pids)
        bytes += tally(pid).bytes;
    return bytes;
}

FileCensus censusOfFile(const QString &path, const StopGuard *stop)
{
    FileCensus result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const qint64 end = file.size();
    // Read, not mapped: copying out of the page cache beats a page fault per 4 KiB.
    QByteArray buffer(scanChunkBytes + packetSize, Qt::Uninitialized);
    qint64 carried = 0;
    while (true) {
        if (stop && stop->isStopping())
            return FileCensus();
        const qint64 got = checkedRead(file, buffer.data() + carried, scanChunkBytes, end, result.readFailure);
        if (got < 0)
            return FileCensus{false, PacketCensus(), result.readFailure};
        if (got == 0)
            break;
        const qint64 held = carried + got;
        const qint64 used = result.census.scan(buffer.constData(), held);
        // A packet cut by the piece's end is counted with the next piece.
        carried = held - used;
        std::memmove(buffer.data(), buffer.constData() + used, size_t(carried));
    }
    result.census.finish();
    result.complete = true;
    return result;
}
