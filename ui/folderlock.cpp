// One run per folder at a time, across all windows and instances of the same user.
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// Beside the user's other caches rather than on the card, which may be read-only.
QString lockFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/velmor");
}

QString lockFileName(QString canonicalFolder)
{
#ifdef Q_OS_WIN
    // Two spellings of one folder differ only in case there.
    canonicalFolder = canonicalFolder.toLower();
#endif
    return QString::fromLatin1(QCryptographicHash::hash(canonicalFolder.toUtf8(), QCryptographicHash::Sha1).toHex())
        + QStringLiteral(".lock");
}

} // namespace

bool MainWindow::lockFolder()
{
    const QString folder = ui->lineEdit->text();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // A folder that is not there is reported by the run itself.
    if (canonical.isEmpty())
        return true;
    const QString lockDir = lockFolderPath();
    QDir().mkpath(lockDir);
    auto lock = std::make_unique<QLockFile>(lockDir + QLatin1Char('/') + lockFileName(canonical));
    // Held only as long as its process lives: a lock left by a crash is taken over
    // at once, and one held by a live run is never taken however long it runs.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        folderLock = std::move(lock);
        return true;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        updateLog(QStringLiteral("NOTE: no lock could be taken on ") + folder + QStringLiteral(" in ") + lockDir
                  + QStringLiteral(" - make sure no other VELMOR window converts it at the same time.\n"));
        return true;
    }
    updateLog(QStringLiteral("ERROR: another VELMOR window is converting ") + folder
              + QStringLiteral(" - this run leaves it alone. Press Convert! again once that run has its verdict.\n"));
    ++failureCount;
    return false;
}
