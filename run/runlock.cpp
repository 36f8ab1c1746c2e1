#include "run/directoryrun.h"

#include "folder/folderlock.h"

#include <QDir>
#include <QLockFile>

bool DirectoryRun::lockFolder()
{
    // A folder that is not there is reported by the run itself.
    if (!runFolder.isValid())
        return true;
    FolderLock attempt = FolderLock::take(runFolder);
    if (attempt.lockFolderReady && attempt.fellBack) {
        updateLog(QStringLiteral("NOTE: no user folder was found for VELMOR's own files - the folder lock is kept in ")
                  + QDir::toNativeSeparators(attempt.lockFolder) + QStringLiteral(" instead.\n"));
    }
    if (attempt.lock) {
        // A stop in a line before this has let go of the folder for good.
        if (!stopGuard.isStopping())
            folderLock = std::move(attempt.lock);
        return true;
    }
    if (attempt.heldElsewhere) {
        runState.failures.failed(QStringLiteral("ERROR: another VELMOR window is converting ")
                                 + QDir::toNativeSeparators(folder)
                                 + QStringLiteral(" - this run leaves it alone. Press Convert! again once that run has its verdict.\n"));
        return false;
    }
    updateLog(QStringLiteral("NOTE: no lock could be taken on ") + QDir::toNativeSeparators(folder) + QStringLiteral(" in ")
              + QDir::toNativeSeparators(attempt.lockFolder)
              + QStringLiteral(" (") + attempt.problem
              + QStringLiteral(") - make sure no other VELMOR window converts it at the same time.\n"));
    return true;
}
