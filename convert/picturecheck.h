#pragma once

#include "convert/conversionoutput.h"

#include <QList>
#include <QSet>
#include <QString>

class PacketCensus;

// Pictures for pictures: what a stream copy must carry from the source's kept
// video streams into the MP4, counted in the source's own packets.
struct PictureCount
{
    bool known = false;
    qint64 inSource = 0;  // payload units of the kept video streams, one picture each
    qint64 beforeKey = 0; // those before the first random access point, which a copy starts after
    qint64 damaged = 0;   // those with a packet lost or flagged in error
};

// The PIDs of the video streams the tool listed, less those left out of the MP4.
QSet<int> keptVideoPids(const QList<ListedStream> &listed, const QList<ListedStream> &leftOut);

// Not known without a PID to count, or when no picture starts in the source.
PictureCount pictureCount(const PacketCensus &census, const QSet<int> &videoPids);

// The fewest pictures the MP4 may hold: a copy starts at the first random access
// point, and one that drops corrupt packets may lose each damaged picture.
qint64 leastPictures(const PictureCount &count, bool corruptDropped);

// "the mp4 holds 181 of the source's 200 pictures" when it holds fewer than it
// may; empty when it holds them all or nothing is known.
QString missingPicturesText(const PictureCount &count, qint64 mp4Pictures, bool corruptDropped);

// Whether a conversion that exited with an error should run once more with the
// source's corrupt packets dropped: the tool may give up at the first one it
// cannot pass and leave only the MP4's start.
bool endedShortOfSource(const PictureCount &count, qint64 mp4Pictures, double sourceSeconds, double mp4Seconds);

// Sound frame for frame: what the source's kept sound streams carry, where every
// one of them is of a kind whose frames are counted.
struct SoundCount
{
    bool known = false;
    qint64 inSource = 0; // frames
    qint64 damaged = 0;  // frames in units with a packet lost or flagged in error
};

// The PIDs of the sound streams the tool listed, less those left out of the MP4;
// none when all sound was left out.
QSet<int> keptSoundPids(const QList<ListedStream> &listed, const QList<ListedStream> &leftOut, bool soundLeftOut);

SoundCount soundCount(const PacketCensus &census, const QSet<int> &soundPids);

// A parser may take a frame to find its footing at a stream's start, and drop one
// cut off at its end.
constexpr qint64 soundFrameSlack = 2;

// "the mp4 holds 126 of the source's 140 sound frames" when it holds fewer than
// it may; empty when it holds them all or nothing is known.
QString missingSoundText(const SoundCount &count, qint64 mp4Frames, bool corruptDropped);

// The note on a conversion that was run again with corrupt packets dropped.
QString corruptDroppedNote(const QString &fileName, const QString &toolReason, const PictureCount &pictures,
                           qint64 mp4Pictures, const SoundCount &sound, qint64 mp4Frames);
