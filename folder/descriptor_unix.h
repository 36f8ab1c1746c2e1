#pragma once

#include <unistd.h>

// Owns one POSIX descriptor and closes it when it goes; a negative one owns nothing.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : fd(fd)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd; }

private:
    const int fd;
};
