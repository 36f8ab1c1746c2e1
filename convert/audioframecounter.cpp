/*
 * Counts audio frames by hopping from header to header without decoding. feed() collects header
 * bytes until there are enough to compute the frame's length, counts the frame, then skips the
 * rest of it. The collected bytes and the remaining skip are kept between calls, so headers and
 * frames may be split anywhere between pieces.
 */
#include "convert/audioframecounter.h"

#include <cstring>

namespace {

constexpr int mpegHeaderBytes = 4;
constexpr int adtsHeaderBytes = 7;

// kbit/s by bitrate index 1..14: MPEG-1 layers I, II, III, then MPEG-2 and 2.5 layer I, and II and III.
constexpr int bitrates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr int mpeg1SampleRates[3] = {44100, 48000, 32000};

} // namespace

// For example FF FB 90 is MPEG-1 layer III, 128 kbit/s at 44100 Hz: 144 * 128000 / 44100 gives 417
// bytes, or 418 with the padding bit set.
int mpegAudioFrameBytes(const uchar *header)
{
    if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (header[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - ((header[1] >> 1) & 3); // 1, 2 or 3; 4 is reserved
    const int bitrateIndex = header[2] >> 4;
    const int rateIndex = (header[2] >> 2) & 3;
    const int padding = (header[2] >> 1) & 1;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const int bitrate = bitrates[table][bitrateIndex - 1] * 1000;
    // The lower versions halve and quarter the rates: 44100, 22050, 11025.
    const int sampleRate = mpeg1SampleRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    if (layer == 1)
        return (12 * bitrate / sampleRate + padding) * 4;
    // Layer III below MPEG-1 holds 576 samples a frame instead of 1152, hence half the factor.
    const int perFrame = (layer == 3 && !mpeg1) ? 72 : 144;
    return perFrame * bitrate / sampleRate + padding;
}

int adtsFrameBytes(const uchar *header)
{
    // The mask checks the last four sync bits and the two layer bits, which must be 0; the version
    // and checksum bits may be either.
    if (header[0] != 0xFF || (header[1] & 0xF6) != 0xF0)
        return 0;
    // Thirteen bits over three bytes, header included: low bits 0, then 2E and E0, give 368 + 7 =
    // 375.
    const int length = ((header[3] & 0x03) << 11) | (header[4] << 3) | (header[5] >> 5);
    // A cleared bit means that a two-byte checksum follows the header.
    const int headerLength = (header[1] & 0x01) ? 7 : 9;
    return length > headerLength ? length : 0;
}

AudioFrameCounter::Kind AudioFrameCounter::kindOf(int streamType)
{
    switch (streamType) {
    case 0x03:
    case 0x04:
        return Kind::MpegAudio;
    case 0x0F:
        return Kind::Adts;
    default:
        return Kind::None;
    }
}

AudioFrameCounter::AudioFrameCounter(Kind kind)
    : framing(kind)
{
}

qint64 AudioFrameCounter::feed(const uchar *data, qint64 size)
{
    if (framing == Kind::None)
        return 0;
    const int headerBytes = framing == Kind::Adts ? adtsHeaderBytes : mpegHeaderBytes;
    qint64 frames = 0;
    while (size > 0) {
        if (skip > 0) {
            const qint64 skipped = qMin(skip, size);
            skip -= skipped;
            data += skipped;
            size -= skipped;
            continue;
        }
        header[have++] = *data++;
        --size;
        if (header[0] != 0xFF) {
            have = 0;
            continue;
        }
        if (have < headerBytes)
            continue;
        const int length = framing == Kind::Adts ? adtsFrameBytes(header) : mpegAudioFrameBytes(header);
        if (length == 0) {
            // No header here: look for one from the next sync byte on.
            const auto *const next = static_cast<const uchar *>(std::memchr(header + 1, 0xFF, size_t(have - 1)));
            // The rejected bytes may hold the start of a real header. FF FF FB 90 fails on its
            // bitrate index of 15; dropping one byte leaves FF FB 90, and the next byte completes
            // it.
            const int from = next ? int(next - header) : have;
            have -= from;
            std::memmove(header, header + from, size_t(have));
            continue;
        }
        // Counted once the header is complete, even if the body comes in a later call or not at
        // all.
        ++frames;
        skip = length - have;
        have = 0;
    }
    return frames;
}

void AudioFrameCounter::resync()
{
    skip = 0;
    have = 0;
}
