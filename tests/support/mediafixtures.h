#pragma once

#include <QString>
#include <QStringList>

// Real media made by the real ffmpeg at test time. The tools are looked up on PATH at
// each call, so make media before PATH is pointed at stand-in tools.

// A 160x120 MPEG-2 transport stream of the given length, with an MP2 audio track
// unless withAudio is false.
bool makeTransportStream(const QString &path, double seconds, bool withAudio = true);

// Headerless signed 16-bit little-endian, 16000 Hz, mono samples.
bool makeRawAudio(const QString &path, double seconds);

// Runs the real ffmpeg with these arguments to its end; true when it exited with 0.
// The last argument is the output, which is encoded on one thread, so that the
// same arguments give the same bytes on every machine.
bool runFfmpeg(const QStringList &arguments);

// The ffmpeg arguments that make one of the encoded moving pictures listed in
// tests/support/CMakeLists.txt (e.g. "hevc-640x360-1500k") the next input, no longer
// than the given seconds. Output options "-c:v copy" keep it as it is.
QStringList encodedPicture(const QString &name, double seconds = 3);

// Cuts a transport stream by bytes into one piece per path, each a whole number of
// 188-byte packets, so the timestamps run on from piece to piece as in a split
// recording. The last piece takes the rest. False when there are fewer packets than
// pieces or a file cannot be read or written.
bool splitTransportStream(const QString &sourcePath, const QStringList &piecePaths);

// One continuous recording of the given length, with sound, cut into the pieces
// as a unit splits a run; nothing else is left behind.
bool makeSplitRecording(const QStringList &piecePaths, double seconds);

// Rewrites one PID's entry in every program map table of a transport stream: its
// stream type and descriptors, with the section length and CRC32 made right again.
// False when no table lists the PID or the file cannot be rewritten.
bool rewriteProgramMapEntry(const QString &path, int pid, int streamType, const QByteArray &descriptors);

// The body of a "-f data" input for a metadata stream of type 0x15: count chunks
// of 1024 bytes, the size in which ffmpeg reads such input, each one PES payload
// that starts with the 5-byte metadata access-unit header and holds one KLV packet.
QByteArray klvMetadataChunks(int count);

// Overwrites the middle share of a transport stream's packets with null packets,
// as a recorder that lost most of a recording but kept its start and end does.
bool nullOutMiddle(const QString &path, double share);

// Damages count packets of one PID, from the given share of that PID's packets on,
// as a bad stretch of a card does: lost ones become null packets, so that the
// continuity counter shows the gap; garbled ones keep their headers (and a unit's
// start keeps its PES header) with the payload overwritten, so that nothing shows
// but the content. False when the file has too few such packets or cannot be rewritten.
bool loseTransportPackets(const QString &path, int pid, double fromShare, int count);
bool garbleTransportPackets(const QString &path, int pid, double fromShare, int count);

// ffprobe's count of the packets of a file's first video stream; -1 when unreadable.
int videoPacketCount(const QString &path);
// The same for its first audio stream.
int soundPacketCount(const QString &path);

struct MediaInfo
{
    double seconds = -1;      // container duration; -1 when unreadable
    double startSeconds = -1; // first timestamp; -1 when unreadable
    QString formatName;       // as ffprobe names it, e.g. "mpegts" or "wav"
    QStringList streamKinds;  // "video", "audio", ... in stream order
    QStringList codecNames;   // in stream order
    QStringList codecTags;    // e.g. "hvc1", in stream order
    int sampleRate = 0;       // of the first audio stream
    int channels = 0;         // of the first audio stream
    // The creation_time tags, as ffprobe shows them ("2026-05-04T10:00:00.000000Z"),
    // empty where there is none: of the file (an MP4's mvhd) and of each stream (its mdhd).
    QString creationTime;
    QStringList streamCreationTimes;
};

// What ffprobe says about a file; a default MediaInfo when it cannot be probed.
MediaInfo probeMedia(const QString &path);
