#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class QFile;

// Copies one open file onto the end of another, a bounded chunk per call, so the
// caller can stop between chunks. Where the operating system copies between files
// itself, the bytes never pass through this process; when it refuses a way, the
// copier moves on for good to the next: kernel copy, sendfile, buffered loop.
class ChunkCopier
{
public:
    enum class Way { KernelCopy, SendFile, Buffered };
    enum class Outcome { Copied, EndOfInput, ReadFailed, WriteFailed };

    // The first way worth trying on this operating system.
    static Way bestWay();

    explicit ChunkCopier(qint64 chunkBytes, Way first = bestWay());

    // Copies up to one chunk from the input's position to the output's position
    // and moves both positions on by what was copied.
    Outcome copyChunk(QFile &input, QFile &output);

    Way way() const { return current; }
    // The system's reason for the last failure.
    QString errorText() const { return error; }

private:
    // Bytes copied by the operating system, or -1 when it refused this way.
    qint64 copyInKernel(QFile &input, QFile &output);
    Outcome copyThroughBuffer(QFile &input, QFile &output);

    const qint64 chunkBytes;
    Way current;
    QString error;
    std::vector<char> buffer; // only the buffered loop needs it
};
