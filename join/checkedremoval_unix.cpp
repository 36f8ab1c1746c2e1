/*
 * Deletes a file after checking it through an open descriptor. The lease is taken before size and
 * time are read, so that they are checked while it is held; then the name is matched to the
 * descriptor, the lease is asked once more, and the name is unlinked. Each early return leaves the
 * file in place.
 */
#include "join/checkedremoval.h"

#include "folder/descriptor_unix.h"
#include "join/readlease.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void describe(const struct stat &status, CheckedRemoval::Result &result)
{
    result.exists = true;
    result.size = status.st_size;
    // 12 s and 345678901 ns become 12345 ms; the rest is cut off, so the expected time must be cut
    // the same way.
    result.modifiedMsecs = std::int64_t(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

} // namespace

CheckedRemoval::Result CheckedRemoval::remove(const NativePath &path, const Expected &expected)
{
    Result result;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        result.error = errno;
        result.outcome = result.error == ENOENT ? Outcome::Changed : Outcome::Failed;
        return result;
    }
    const ReadLease lease(file.get());
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0) {
        result.error = errno;
        // The outcome is still Failed here, the default of a new Result.
        return result;
    }
    describe(status, result);
    if (lease.refusedForWriter()) {
        result.outcome = Outcome::Written;
        return result;
    }
    if (result.size != expected.size || result.modifiedMsecs != expected.modifiedMsecs) {
        result.outcome = Outcome::Changed;
        return result;
    }
    // The name must still be the file checked, not one put in its place since.
    struct stat named = {};
    if (::lstat(path.c_str(), &named) != 0) {
        result.exists = false;
        result.outcome = Outcome::Changed;
        return result;
    }
    // Device and inode together identify a file. lstat does not follow links, so a symbolic link
    // at this path counts as changed and is kept.
    if (named.st_dev != status.st_dev || named.st_ino != status.st_ino) {
        describe(named, result);
        result.outcome = Outcome::Changed;
        return result;
    }
    if (lease.writerWaiting()) {
        result.outcome = Outcome::Written;
        return result;
    }
    if (::unlink(path.c_str()) != 0) {
        result.error = errno;
        return result;
    }
    result.outcome = Outcome::Removed;
    return result;
}
