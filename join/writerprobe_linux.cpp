#include "join/writerprobe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A writer that opens the file while the lease is held has the kernel send SIGIO
// to its holder, and SIGIO ends a process that does not handle it.
class SigioIgnored
{
public:
    SigioIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGIO, &ignore, &previous);
    }
    ~SigioIgnored() { ::sigaction(SIGIO, &previous, nullptr); }
    SigioIgnored(const SigioIgnored &) = delete;
    SigioIgnored &operator=(const SigioIgnored &) = delete;

private:
    struct sigaction previous = {};
};

} // namespace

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
