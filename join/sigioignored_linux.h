#pragma once

#include <csignal>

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
