#include "join/writerprobe.h"

#include "join/sigioignored_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// A read lease is granted only while no descriptor anywhere has the file open
// for writing; it is released at once.
WriterProbe::Answer WriterProbe::ask(const NativePath &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Answer::Unknown;
    // Refused with EAGAIN for a writer; EACCES (neither the owner nor CAP_LEASE) and
    // EINVAL (a file system without leases) say nothing about writers.
    Answer answer = Answer::NoWriter;
    {
        const SigioIgnored quiet;
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        else
            answer = errno == EAGAIN ? Answer::Writer : Answer::Unknown;
    }
    ::close(fd);
    return answer;
}
