#include "join/chunkcopier.h"

#include <QFile>

ChunkCopier::ChunkCopier(qint64 chunkBytes, Way first)
    : chunkBytes(chunkBytes)
    , current(first)
{
}

ChunkCopier::Outcome ChunkCopier::copyChunk(QFile &input, QFile &output)
{
    while (current != Way::Buffered) {
        const qint64 copied = copyInKernel(input, output);
        if (copied > 0) {
            // QFile keeps positions of its own; move them, and the descriptors, past the copy.
            input.seek(input.pos() + copied);
            output.seek(output.pos() + copied);
            return Outcome::Copied;
        }
        // Some file systems answer 0 for a copy they cannot do; only a real end counts.
        if (copied == 0 && input.pos() >= input.size())
            return Outcome::EndOfInput;
        // Refused, or failed for a reason the buffered loop will name with its side.
        current = current == Way::KernelCopy ? Way::SendFile : Way::Buffered;
    }
    return copyThroughBuffer(input, output);
}

ChunkCopier::Outcome ChunkCopier::copyThroughBuffer(QFile &input, QFile &output)
{
    buffer.resize(std::size_t(chunkBytes));
    const qint64 got = input.read(buffer.data(), chunkBytes);
    if (got < 0) {
        error = input.errorString();
        return Outcome::ReadFailed;
    }
    if (got == 0)
        return Outcome::EndOfInput;
    // A short write is followed by one that fails and says why.
    for (qint64 done = 0; done < got;) {
        const qint64 written = output.write(buffer.data() + done, got - done);
        if (written <= 0) {
            error = output.errorString();
            return Outcome::WriteFailed;
        }
        done += written;
    }
    return Outcome::Copied;
}
