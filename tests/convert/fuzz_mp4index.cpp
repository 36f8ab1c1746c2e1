#include "convert/mp4index.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Besides finding no fault, a readable index must keep every sample inside the file.
void parseAndCheck(const char *data, qint64 size, qint64 fileSize)
{
    const Mp4Index index = parseMovieBox(data, size, fileSize);
    if (!index.readable)
        return;
    for (const Mp4Track &track : index.tracks) {
        if (track.dataEnd > fileSize || track.sampleBytes < 0 || track.sampleCount < 0)
            std::abort();
    }
}

} // namespace

// The input as a moov, and as a whole file whose moov is found among its top-level
// boxes, so that whole MP4s serve as seeds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *bytes = reinterpret_cast<const char *>(data);
    const qint64 length = qint64(size);
    parseAndCheck(bytes, length, length);
    parseAndCheck(bytes, length, length / 2);
    for (qint64 at = 0; length - at >= 8;) {
        quint64 boxSize = qFromBigEndian<quint32>(data + at);
        if (boxSize == 1 && length - at >= 16)
            boxSize = qFromBigEndian<quint64>(data + at + 8);
        else if (boxSize == 0)
            boxSize = quint64(length - at);
        if (std::memcmp(data + at + 4, "moov", 4) == 0)
            parseAndCheck(bytes + at, length - at, length);
        if (boxSize < 8 || boxSize > quint64(length - at))
            break;
        at += qint64(boxSize);
    }
    return 0;
}
