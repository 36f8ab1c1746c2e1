// Closing the window mid-run: ask, then stop without losing or leaving anything.
#include "ui/mainwindow.h"

#include "convert/conversionarguments.h"
#include "folder/folderpaths.h"
#include "folder/runfolder.h"
#include "join/concatenate.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLockFile>
#include <QMessageBox>

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!isRunning() || stopGuard.isStopping()) {
        event->accept();
        return;
    }
    QMessageBox question(
        QMessageBox::Question, tr("Conversion Running"),
        tr("A conversion is still running.\n\nStop it and quit? Files already finished are kept; the file being written now is discarded and its source is left untouched."),
        QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    // The run goes on while the box is up, and the click may come from inside a
    // probe or a job's end running over the box's own loop: the stop must reach
    // them at the click, not only once the box's loop returns.
    connect(&question, &QMessageBox::buttonClicked, &stopGuard, [this, &question](QAbstractButton *button) {
        if (question.standardButton(button) == QMessageBox::Yes)
            stopGuard.stop();
    });
    question.exec();
    // Also right when the run ended while the question was open: nothing is left to stop.
    event->setAccepted(stopGuard.isStopping());
}

void MainWindow::stoppedRun()
{
    runState.pendingRuns.clear();
    // The worker removes its own ".partial" when it stops between segments.
    disposeOfConcatenator();
    // Only a job that was under way can have left one; sources are never touched.
    for (const Job &job : qAsConst(runState.videoJobs))
        discardPartial(partialPathFor(outputPathFor(directoryPath(), job.inputFile, QStringLiteral(".mp4"))));
    for (const Job &job : qAsConst(runState.audioJobs))
        discardPartial(partialPathFor(outputPathFor(directoryPath(), job.inputFile, QStringLiteral(".wav"))));
    folderLock.reset();
    heldFolder.reset();
}
