#include "join/chunkcopier.h"

// No copy between files by the system here: every chunk goes through the buffer.
ChunkCopier::Way ChunkCopier::bestWay()
{
    return Way::Buffered;
}

qint64 ChunkCopier::copyInKernel(QFile &, QFile &)
{
    return -1;
}
