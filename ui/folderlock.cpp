// One run per folder at a time, across all windows and instances of the same user.
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include "ui/userfolder.h"

#include <QDir>
#include <QLockFile>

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

bool MainWindow::lockFolder()
{
    const QString folder = ui->lineEdit->text();
    // A folder that is not there is reported by the run itself.
    if (!runFolder.isValid())
        return true;
    // Beside the user's other caches rather than on the card, which may be read-only.
    const UserFolder cache = userFolder(QStandardPaths::GenericCacheLocation);
    const QString lockDir = cache.path + (cache.fellBack ? QStringLiteral("/locks") : QStringLiteral("/velmor"));
    QString problem = unusableUserFolder(cache);
    if (problem.isEmpty() && !QDir().mkpath(lockDir))
        problem = QStringLiteral("the folder cannot be made");
    if (problem.isEmpty()) {
        if (cache.fellBack) {
            updateLog(QStringLiteral("NOTE: no user folder was found for VELMOR's own files - the folder lock is kept in ")
                      + lockDir + QStringLiteral(" instead.\n"));
        }
        auto lock = std::make_unique<QLockFile>(lockDir + QLatin1Char('/') + lockFileName(runFolder));
        // Held only as long as its process lives: a lock left by a crash is taken over
        // at once, and one held by a live run is never taken however long it runs.
        lock->setStaleLockTime(0);
        if (takeLock(*lock)) {
            folderLock = std::move(lock);
            return true;
        }
        if (lock->error() == QLockFile::LockFailedError) {
            runState.failures.failed(QStringLiteral("ERROR: another VELMOR window is converting ") + folder
                                      + QStringLiteral(" - this run leaves it alone. Press Convert! again once that run has its verdict.\n"));
            return false;
        }
        problem = lock->error() == QLockFile::PermissionError ? QStringLiteral("it cannot be written to")
                                                                : QStringLiteral("the lock file cannot be made");
    }
    updateLog(QStringLiteral("NOTE: no lock could be taken on ") + folder + QStringLiteral(" in ") + lockDir
              + QStringLiteral(" (") + problem
              + QStringLiteral(") - make sure no other VELMOR window converts it at the same time.\n"));
    return true;
}
