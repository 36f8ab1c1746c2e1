/*
 * Tells whether the run's folder is still the one it started on, and settles what becomes of
 * outputs and queued jobs when it is not. The path is compared with the identity in runFolder,
 * while removals go by bare file name through heldFolder, which does not depend on the path. A
 * loss is reported through runState.failures.
 */
#include "run/directoryrun.h"

#include "folder/folderpaths.h"
#include "folder/runfolder.h"

#include <QFile>
#include <QFileInfo>

bool DirectoryRun::folderStillReadable()
{
    if (isStillFolder(folder, runFolder))
        return true;
    // A card pulled out, or a folder moved or replaced mid-run.
    runState.failures.folderUnreadable(folder, RunFailures::FolderLoss::DuringRun);
    return false;
}

bool DirectoryRun::outputLostWithFolder(const QString &fileName, const QString &partialPath)
{
    if (isStillFolder(folder, runFolder))
        return false;
    // The tool may have finished its output in the folder's new place.
    const QString unremoved = heldFolder ? heldFolder->remove(QFileInfo(partialPath).fileName()) : QString();
    const QString consequence = unremoved.isEmpty()
        ? QStringLiteral("so its output was discarded")
        : QStringLiteral("and its output ") + QFileInfo(partialPath).fileName()
            + QStringLiteral(" could not be removed from it: ") + unremoved;
    runState.failures.fileLostWithFolder(
        fileName,
        QStringLiteral("its folder went away while it was converted (card pulled out or folder moved?), ") + consequence,
        folder);
    return true;
}

void DirectoryRun::discardPartial(const QString &partialPath)
{
    // The path is used only when no folder is held or the held one did not open.
    if (heldFolder && heldFolder->openError().isEmpty())
        heldFolder->remove(QFileInfo(partialPath).fileName());
    else
        QFile::remove(partialPath);
}

void DirectoryRun::dropJobsIfFolderLost(Launcher &launcher)
{
    // A stopping run is left alone, so no folder loss is logged for it here.
    if (!stopGuard.isStopping() && !folderStillReadable())
        launcher.dropPendingJobs();
}
