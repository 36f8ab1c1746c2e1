/*
 * Reads a file's birth time through statx, in nanoseconds.
 */
#include "folder/birthtime.h"

#include <fcntl.h>
#include <sys/stat.h>

std::optional<qint64> birthTimeOf(const char *nativePath)
{
    struct statx status;
    // The call can succeed without a birth time; stx_mask tells whether one was filled in.
    if (::statx(AT_FDCWD, nativePath, AT_STATX_SYNC_AS_STAT, STATX_BTIME, &status) != 0
        || !(status.stx_mask & STATX_BTIME))
        return std::nullopt;
    return qint64(status.stx_btime.tv_sec) * 1000000000 + status.stx_btime.tv_nsec;
}
