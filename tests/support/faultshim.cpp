// Preloaded (LD_PRELOAD) into a test and the programs it starts. With FAULTSHIM_FILE
// set to a bare file name, reads of that file fail with EIO once they reach byte
// FAULTSHIM_AFTER (0 when unset), as a bad card block does; with FAULTSHIM_END set
// as well, the file ends there instead, as one truncated under the reader does.
// With FAULTSHIM_NO_LEASES set, leases are refused, as a file system without them does.
// With FAULTSHIM_FLUSH_FILE set to a bare name, flushes of a file or folder of that
// name fail with EIO, as they do when the card's writes did not reach it.
// With FAULTSHIM_NO_TIMES set, setting a file's times fails with EPERM, as on a
// file system that keeps no dates of its own.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether the descriptor's file has the bare name that variable holds.
bool isNamedIn(const char *variable, int fd)
{
    const char *const name = std::getenv(variable);
    if (!name || !*name)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    const char *const slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, name) == 0;
}

bool isFaultyFile(int fd)
{
    return isNamedIn("FAULTSHIM_FILE", fd);
}

template<typename Flush>
int flushed(Flush real, int fd)
{
    if (isNamedIn("FAULTSHIM_FLUSH_FILE", fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

off_t positionOf(int fd)
{
    return ::lseek(fd, 0, SEEK_CUR);
}

// How many of count bytes at offset (the descriptor's own position when null) may
// be read: count for any other file, fewer up to the fault, 0 at an early end, -1
// with errno set where the read fails.
template<typename Offset>
ssize_t readable(int fd, const Offset *at, size_t count)
{
    if (!isFaultyFile(fd))
        return ssize_t(count);
    const off_t offset = at ? off_t(*at) : positionOf(fd);
    const char *const after = std::getenv("FAULTSHIM_AFTER");
    const off_t fault = after ? off_t(std::atoll(after)) : 0;
    if (offset < fault)
        return ssize_t(count < size_t(fault - offset) ? count : size_t(fault - offset));
    if (std::getenv("FAULTSHIM_END"))
        return 0;
    errno = EIO;
    return -1;
}

} // namespace

extern "C" {

// Marks the shim as loaded, for a test to check.
int faultshim_loaded = 1;

ssize_t read(int fd, void *buffer, size_t count)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    const ssize_t allowed = readable<off_t>(fd, nullptr, count);
    return allowed <= 0 ? allowed : real(fd, buffer, size_t(allowed));
}

ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t, off_t)>("pread");
    const ssize_t allowed = readable(fd, &offset, count);
    return allowed <= 0 ? allowed : real(fd, buffer, size_t(allowed), offset);
}

ssize_t pread64(int fd, void *buffer, size_t count, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t, off64_t)>("pread64");
    const ssize_t allowed = readable(fd, &offset, count);
    return allowed <= 0 ? allowed : real(fd, buffer, size_t(allowed), offset);
}

// The kernel copies between files without read(); they must meet the same fault.
ssize_t copy_file_range(int in, loff_t *inOffset, int out, loff_t *outOffset, size_t count, unsigned flags)
{
    static const auto real = next<ssize_t (*)(int, loff_t *, int, loff_t *, size_t, unsigned)>("copy_file_range");
    const ssize_t allowed = readable(in, inOffset, count);
    return allowed <= 0 ? allowed : real(in, inOffset, out, outOffset, size_t(allowed), flags);
}

ssize_t sendfile(int out, int in, off_t *offset, size_t count)
{
    static const auto real = next<ssize_t (*)(int, int, off_t *, size_t)>("sendfile");
    const ssize_t allowed = readable(in, offset, count);
    return allowed <= 0 ? allowed : real(out, in, offset, size_t(allowed));
}

ssize_t sendfile64(int out, int in, off64_t *offset, size_t count)
{
    static const auto real = next<ssize_t (*)(int, int, off64_t *, size_t)>("sendfile64");
    const ssize_t allowed = readable(in, offset, count);
    return allowed <= 0 ? allowed : real(out, in, offset, size_t(allowed));
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return flushed(real, fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    return flushed(real, fd);
}

int futimens(int fd, const struct timespec times[2])
{
    static const auto real = next<int (*)(int, const struct timespec *)>("futimens");
    if (std::getenv("FAULTSHIM_NO_TIMES")) {
        errno = EPERM;
        return -1;
    }
    return real(fd, times);
}

int utimensat(int folder, const char *path, const struct timespec times[2], int flags)
{
    static const auto real = next<int (*)(int, const char *, const struct timespec *, int)>("utimensat");
    if (std::getenv("FAULTSHIM_NO_TIMES")) {
        errno = EPERM;
        return -1;
    }
    return real(folder, path, times, flags);
}

using ControlFile = int (*)(int, int, ...);

static int controlFile(ControlFile real, int fd, int command, void *argument)
{
    if (command == F_SETLEASE && std::getenv("FAULTSHIM_NO_LEASES")) {
        errno = EINVAL;
        return -1;
    }
    return real(fd, command, argument);
}

// Every command's argument fits in a pointer, which is what the kernel is handed.
int fcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void *const argument = va_arg(arguments, void *);
    va_end(arguments);
    static const auto real = next<ControlFile>("fcntl");
    return controlFile(real, fd, command, argument);
}

int fcntl64(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void *const argument = va_arg(arguments, void *);
    va_end(arguments);
    static const auto real = next<ControlFile>("fcntl64");
    return controlFile(real, fd, command, argument);
}

} // extern "C"
