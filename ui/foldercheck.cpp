#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include "ui/folderpaths.h"

#include <QFileInfo>

bool MainWindow::folderStillReadable()
{
    const QString folder = ui->lineEdit->text();
    const QFileInfo info(folder);
    if (info.isDir() && info.isReadable() && identityOfFolder(folder) == runFolder)
        return true;
    // A card pulled out, or a folder moved or replaced mid-run: once in the log and the count.
    if (!folderLossReported) {
        folderLossReported = true;
        updateLog(QStringLiteral("ERROR: the folder ") + folder
                  + QStringLiteral(" cannot be read any more - what was left of the run in it was not done.\n"));
        ++failureCount;
    }
    return false;
}

void MainWindow::dropJobsIfFolderLost(Launcher &launcher)
{
    // The order matters: folderStillReadable() records a failure, which a run already being
    // stopped should not gain.
    if (!stopGuard.isStopping() && !folderStillReadable())
        launcher.dropPendingJobs();
}
