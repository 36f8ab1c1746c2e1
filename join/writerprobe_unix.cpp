#include "join/writerprobe.h"

#include "join/readlease.h"

#include <fcntl.h>
#include <unistd.h>

// The lease is released at once: only the answer is wanted.
WriterProbe::Answer WriterProbe::ask(const NativePath &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Answer::Unknown;
    Answer answer = Answer::Unknown;
    {
        const ReadLease lease(fd);
        if (lease.granted())
            answer = Answer::NoWriter;
        else if (lease.refusedForWriter())
            answer = Answer::Writer;
    }
    ::close(fd);
    return answer;
}
