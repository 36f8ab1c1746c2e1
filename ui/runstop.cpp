// Closing the window mid-run: ask, then stop without losing or leaving anything.
#include "ui/mainwindow.h"

#include "convert/conversionarguments.h"
#include "join/concatenate.h"
#include "ui/folderpaths.h"

#include <QCloseEvent>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!isRunning() || stopRequested) {
        event->accept();
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Conversion Running"),
        tr("A conversion is still running.\n\nStop it and quit? Files already finished are kept; the file being written now is discarded and its source is left untouched."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // Also right when the run ended while the question was open: nothing is left to stop.
    stopRun();
    event->accept();
}

void MainWindow::stopRun()
{
    stopRequested = true;
    pendingRuns.clear();
    if (concatenator)
        concatenator->requestInterruption();
    // The worker removes its own ".partial" when it stops between segments.
    disposeOfConcatenator();
    videoLauncher.abort();
    audioLauncher.abort();
    // Only a job that was under way can have left one; sources are never touched.
    for (const Job &job : qAsConst(videoJobs))
        QFile::remove(partialPathFor(outputPathFor(directoryPath(), job.inputFile, QStringLiteral(".mp4"))));
    for (const Job &job : qAsConst(audioJobs))
        QFile::remove(partialPathFor(outputPathFor(directoryPath(), job.inputFile, QStringLiteral(".wav"))));
    folderLock.reset();
}
