#pragma once

#include <QtGlobal>

// Counts the frames of an MPEG audio or ADTS AAC elementary stream, fed in pieces
// as its packets come, one frame where the tool's parser makes one: each frame's
// header gives its length, and a header that does not fit is skipped byte by byte.
class AudioFrameCounter
{
public:
    enum class Kind { None, MpegAudio, Adts };

    // By the stream type of a program map table; None for a kind that is not counted.
    static Kind kindOf(int streamType);

    explicit AudioFrameCounter(Kind kind = Kind::None);

    Kind kind() const { return framing; }
    // The frames whose header begins in these bytes.
    qint64 feed(const uchar *data, qint64 size);
    // Forgets the frame in progress, after bytes of the stream were lost.
    void resync();

private:
    Kind framing;
    qint64 skip = 0; // bytes of the current frame still to come
    uchar header[7] = {};
    int have = 0;
};

// A frame's length in bytes from its header, or 0 where the bytes are no such header.
int mpegAudioFrameBytes(const uchar *header); // 4 bytes
int adtsFrameBytes(const uchar *header);      // 7 bytes
