#include "join/readlease.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>

namespace {

// A writer that opens a file while this process holds a lease on it has the kernel
// send SIGIO to the holder, and SIGIO ends a process that does not handle it.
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

struct ReadLease::State
{
    explicit State(int fd)
        : fd(fd)
    {
    }

    const int fd;
    const SigioIgnored quiet;
    bool held = false;
    int refusal = 0;
};

ReadLease::ReadLease(int fd)
    : state(std::make_unique<State>(fd))
{
    state->held = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    state->refusal = state->held ? 0 : errno;
}

ReadLease::~ReadLease()
{
    if (state->held)
        ::fcntl(state->fd, F_SETLEASE, F_UNLCK);
}

bool ReadLease::granted() const
{
    return state->held;
}

bool ReadLease::refusedForWriter() const
{
    return state->refusal == EAGAIN;
}

bool ReadLease::writerWaiting() const
{
    return state->held && ::fcntl(state->fd, F_GETLEASE) == F_UNLCK;
}
