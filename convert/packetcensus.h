#pragma once

#include "convert/audioframecounter.h"
#include "convert/transportstreampackets.h"

#include <QSet>
#include <QString>

#include <vector>

class StopGuard;

// What one PID of a transport stream carries, counted from its own packets.
struct PidTally
{
    qint64 bytes = 0;          // in whole packets
    qint64 units = 0;          // payload units (PES packets) that start in the file
    qint64 unitsBeforeKey = 0; // units before the first one marked a random access point
    qint64 damagedUnits = 0;   // units with a packet lost (a continuity gap) or flagged in error
    bool keySeen = false;
    // For sound whose frames are counted (MPEG audio, ADTS AAC), by the program map table:
    bool framed = false;
    qint64 frames = 0;        // whose header begins in a unit
    qint64 damagedFrames = 0; // those of damaged units
};

// Counts every PID's packets, payload units and damaged units in one pass, as
// the conversion tool's demuxer would see them: a unit in progress when a packet
// of its PID goes missing is damaged, as is one with a packet its sender flagged.
// The frames of sound are counted too, once the program map table has named its kind.
class PacketCensus
{
public:
    PacketCensus();

    // Counts the aligned packets in data. Returns where the first packet not
    // wholly in data begins, so that the caller can carry it to the next piece.
    qint64 scan(const char *data, qint64 size);
    // Closes the units still in progress at the end of the file.
    void finish();

    const PidTally &tally(int pid) const;
    qint64 bytesOf(const QSet<int> &pids) const;

    static constexpr int pidCount = 8192;

private:
    struct PidState
    {
        int lastContinuity = -1;
        bool unitOpen = false;
        bool unitDamaged = false;
        AudioFrameCounter frames;
        qint64 unitFrames = 0;
    };

    void count(const uchar *packet);
    void readTables(const uchar *packet);
    void countFrames(const uchar *packet, bool unitStart, PidState &state, PidTally &tally);
    void closeUnit(int pid);

    std::vector<PidTally> tallies;
    std::vector<PidState> states;
    ProgramMapReader tables;
    bool tablesRead = false;
};

// The census of a whole file, read in pieces. Not complete when it cannot be
// opened; nor, with readFailure set, when a read fails or the file ends early;
// nor once stop (when given) is stopping, which is looked at before every piece.
struct FileCensus
{
    bool complete = false;
    PacketCensus census;
    QString readFailure;
};
FileCensus censusOfFile(const QString &path, const StopGuard *stop = nullptr);
