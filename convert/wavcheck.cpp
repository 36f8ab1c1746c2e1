#include "convert/wavcheck.h"

#include <QFile>
#include <QString>
#include <QtEndian>

namespace {

constexpr qint64 chunkHeaderBytes = 8;
constexpr quint32 unfinalisedSize = 0xFFFFFFFFu;

struct ChunkHeader
{
    QByteArray id;
    quint32 size = 0;
};

bool readChunkHeader(QFile &file, ChunkHeader &header)
{
    const QByteArray bytes = file.read(chunkHeaderBytes);
    if (bytes.size() != chunkHeaderBytes)
        return false;
    header.id = bytes.left(4);
    header.size = qFromLittleEndian<quint32>(bytes.constData() + 4);
    return true;
}

} // namespace

qint64 wavDataChunkBytes(const QString &wavPath)
{
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    ChunkHeader riff;
    // The RIFF size is not trusted: an interrupted writer leaves it unset.
    if (!readChunkHeader(file, riff) || riff.id != "RIFF" || file.read(4) != "WAVE")
        return -1;
    ChunkHeader chunk;
    while (readChunkHeader(file, chunk)) {
        const qint64 bytesLeft = file.size() - file.pos();
        if (chunk.id == "data") {
            if (chunk.size == 0 || chunk.size == unfinalisedSize)
                return bytesLeft;
            return qMin<qint64>(chunk.size, bytesLeft);
        }
        // Chunks start on even offsets, so an odd-sized chunk is followed by a pad byte.
        const qint64 skip = qint64(chunk.size) + (chunk.size & 1);
        if (skip > bytesLeft || !file.seek(file.pos() + skip))
            return -1;
    }
    return -1;
}

qint64 expectedWavDataBytes(qint64 rawBytes)
{
    return rawBytes - rawBytes % 2;
}
