/*
 * Has Linux copy one chunk between two files, by copy_file_range or sendfile as the current way
 * says. The call's own result is returned, so a -1 makes copyChunk try the next way.
 */
#include "join/chunkcopier.h"

#include <QFile>

#include <sys/sendfile.h>
#include <unistd.h>

ChunkCopier::Way ChunkCopier::bestWay()
{
    return Way::KernelCopy;
}

qint64 ChunkCopier::copyInKernel(QFile &input, QFile &output)
{
    // Offsets are passed as local copies, so the input descriptor does not move until copyChunk
    // seeks.
    loff_t inputOffset = input.pos();
    if (current == Way::KernelCopy) {
        loff_t outputOffset = output.pos();
        return qint64(::copy_file_range(input.handle(), &inputOffset, output.handle(), &outputOffset,
                                        std::size_t(chunkBytes), 0));
    }
    // sendfile writes at the output descriptor's own offset, which QFile keeps at pos().
    off_t sendOffset = off_t(inputOffset);
    return qint64(::sendfile(output.handle(), input.handle(), &sendOffset, std::size_t(chunkBytes)));
}
