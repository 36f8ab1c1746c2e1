#include "join/writerprobe.h"

#include "folder/descriptor_unix.h"
#include "join/readlease.h"

#include <fcntl.h>

// The lease is released at once: only the answer is wanted.
WriterProbe::Answer WriterProbe::ask(const NativePath &path)
{
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return Answer::Unknown;
    const ReadLease lease(file.get());
    if (lease.granted())
        return Answer::NoWriter;
    return lease.refusedForWriter() ? Answer::Writer : Answer::Unknown;
}
