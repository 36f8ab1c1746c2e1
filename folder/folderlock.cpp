#include "folder/folderlock.h"

#include "folder/folderidentity.h"
#include "folder/userfolder.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// Named by what the folder is, not by a path to it: a bind mount, a link or
// another drive letter leads to the same lock.
QString lockFileName(const FolderIdentity &folder)
{
    return QStringLiteral("folder-%1-%2.lock")
        .arg(QString::number(folder.volume(), 16), QString::number(folder.file(), 16));
}

// A lock file that names no owner (empty, as a crash or a full disk can leave it,
// or unreadable) is stale. Its holder, were it alive, would still hold
// the system's lock on the file, which removeStaleLockFile respects: one being
// written this very moment is not taken.
bool takeLock(QLockFile &lock)
{
    if (lock.tryLock(0))
        return true;
    qint64 pid = 0;
    QString hostName;
    QString appName;
    return lock.error() == QLockFile::LockFailedError && !lock.getLockInfo(&pid, &hostName, &appName)
        && lock.removeStaleLockFile() && lock.tryLock(0);
}

} // namespace

FolderLock FolderLock::take(const FolderIdentity &folder)
{
    FolderLock result;
    const UserFolder cache = userFolder(QStandardPaths::GenericCacheLocation);
    result.fellBack = cache.fellBack;
    result.lockFolder = cache.path + (cache.fellBack ? QStringLiteral("/locks") : QStringLiteral("/velmor"));
    result.problem = unusableUserFolder(cache);
    if (result.problem.isEmpty() && !QDir().mkpath(result.lockFolder))
        result.problem = QStringLiteral("the folder cannot be made");
    if (!result.problem.isEmpty())
        return result;
    result.lockFolderReady = true;
    auto lock = std::make_unique<QLockFile>(result.lockFolder + QLatin1Char('/') + lockFileName(folder));
    // Held only as long as its process lives: a lock left by a crash is taken over
    // at once, and one held by a live run is never taken however long it runs.
    lock->setStaleLockTime(0);
    if (takeLock(*lock)) {
        result.lock = std::move(lock);
    } else if (lock->error() == QLockFile::LockFailedError) {
        result.heldElsewhere = true;
    } else {
        result.problem = lock->error() == QLockFile::PermissionError ? QStringLiteral("it cannot be written to")
                                                                       : QStringLiteral("the lock file cannot be made");
    }
    return result;
}
