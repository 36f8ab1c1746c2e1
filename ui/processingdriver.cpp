// The directory run as a whole: start, listing, locking, tool trouble, verdict.
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include "convert/unhandledfiles.h"
#include "folder/folderpaths.h"
#include "folder/pathlimit.h"
#include "folder/runfolder.h"
#include "jobs/conversiontool.h"
#include "join/runsbeyondpathlimit.h"
#include "progress/runprogress.h"
#include "runlog/logappender.h"
#include "runlog/runlog.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>

// Runs the setup in a fixed order: log, fresh state, folder lock, listing, grouping. It then hands
// over to startConcatenation() when there are recordings to join, or straight to
// startVideoConversion() when there are none. An empty folder field returns before anything has
// been started or signalled.
void MainWindow::on_startButton_clicked()
{
    qDebug() << "\nmainWindow() - Button handler for conversion start button click";
    const QString folderText = ui->lineEdit->text();
    if (folderText.isEmpty()) {
        qDebug() << "No directory";
        QMessageBox::information(this, tr("Directory Selection"), tr("Directory not specified"),
                                 QMessageBox::Ok);
        return;
    }

    emit processingStarted();
    // The log is begun before the first updateLog(), whose lines go to the log file as well as the
    // view. The note is held back so that it appears below the heading.
    const QString runLogNote = startRunLog(folderText);
    updateLog(QStringLiteral("----------------------------------------------------------------------\n"));
    updateLog(QStringLiteral("Processing directory: ") + QDir::toNativeSeparators(folderText) + QLatin1Char('\n'));
    updateLog(runLogNote);

    // A fresh state drops the last run's failures, stalled files and toolMissingReported flag. It
    // has to come before the folder check, which already records into it.
    runState = RunState(logLine);

    runFolder = identityOfFolder(folderText);
    heldFolder = std::make_shared<RunFolder>(folderText);
    // A card pulled out after it was chosen lists as empty; that is no success.
    const QFileInfo folder(folderText);
    // There is no return here: the failure is recorded and the run goes on, so that an empty
    // listing still ends with a failure count above zero.
    if (!folder.isDir() || !folder.isReadable())
        runState.failures.folderUnreadable(folderText, ConversionFailures::FolderLoss::BeforeRun);
    // Without the lock nothing is listed or converted. processingStarted has already gone out by
    // now, so the end is signalled too.
    if (!lockFolder()) {
        emit processingTerminated();
        return;
    }

    const QStringList tsFiles = folderEntries(folderText, {QStringLiteral("*.TS"), QStringLiteral("*.ts")});
    for (const QString &warning : unhandledFileWarnings(folderText, tsFiles))
        runState.failures.failed(warning);
    const QStringList wavFiles = folderEntries(folderText, {QStringLiteral("*.WAV"), QStringLiteral("*.wav")});
    // The match is case-sensitive and may fall anywhere in the name: "flight_cam_01.wav" is taken,
    // "Flight_Cam_01.wav" is not.
    for (const QString &name : wavFiles) {
        if (name.contains(QLatin1String("flight_cam")))
            runState.flightCamAudioFiles << name;
    }

    // The name is appended with no separator, so the prefix must end in one. Otherwise QFileInfo
    // would look at a path that does not exist and report size 0.
    const QString prefix = directoryPath();
    runState.pendingRuns = groupSplitFiles(tsFiles, [prefix](const QString &name) {
        return QFileInfo(prefix + name).size();
    });
    // Needs the grouped runs, and comes before both the progress display and the emptiness test
    // read pendingRuns.
    const QStringList tsBeyondPathLimit =
        entriesBeyondPathLimit(folderText, {QStringLiteral("*.TS"), QStringLiteral("*.ts")});
    for (const QString &warning :
         setAsideRunsBeyondPathLimit(runState.pendingRuns, tsBeyondPathLimit, pathLimitText()))
        runState.failures.failed(warning);
    runProgress->runStarted(prefix, runState.pendingRuns);

    if (runState.pendingRuns.isEmpty()) {
        startVideoConversion();
        return;
    }

    qDebug() << "Split files detected for concatenation";
    // qAsConst keeps the loop from detaching, and so copying, the shared container.
    for (const SplitRun &run : qAsConst(runState.pendingRuns)) {
        qDebug() << "cam" << run.camera << "run" << run.run;
        for (const QString &file : run.files)
            qDebug() << "\t" << file;
        qDebug() << "--------------------------------------";
    }
    emit splitFileProcessingStarted();
    updateLog(QStringLiteral("\n*** Concatenating split camera files ***\n"));
    updateLog(QStringLiteral("Found ") + QString::number(runState.pendingRuns.size())
              + QStringLiteral(" camera recording(s) to join\n"));
    startConcatenation();
}

void MainWindow::directoryProcessingStarted()
{
    qDebug() << "\nMainWindow::directoryProcessingStarted() - Signal handler for kick off of concatenation and conversion process";
    ui->transcodingStatusLabel->setText(QStringLiteral("Running"));
    setAcceptDrops(false);
    ui->fileOpenButton->setEnabled(false);
    // The disabled button is also the running state that isRunning() reads, so closing the window
    // now asks first.
    ui->startButton->setEnabled(false);
}

// Reads the failure count once, so that label, log and progress agree on the verdict. The controls
// come back last, after the log is finished and the folder released.
void MainWindow::directoryProcessingFinished()
{
    qDebug() << "\nMainWindow::directoryProcessingFinished - Signal handler for process completion";
    const int failureCount = runState.failures.count();
    if (failureCount == 0) {
        ui->transcodingStatusLabel->setText(QStringLiteral("Successful!"));
        updateLog(QStringLiteral("\nProcessing completed with no errors\n"));
    } else {
        ui->transcodingStatusLabel->setText(QString::number(failureCount) + QStringLiteral(" Failures!"));
        updateLog(QStringLiteral("\nProcessing completed with errors\n"));
    }
    // The verdict's lines are in view with the verdict, not a batch later.
    logAppender->flush();
    // Takes the verdict from the label, for example "3 Failures!", so the label must be set before
    // this.
    finishRunLog(ui->transcodingStatusLabel->text());
    runProgress->runEnded(failureCount > 0);
    // Released before the start button is enabled again, so that a new run on the same folder does
    // not meet this run's lock.
    folderLock.reset();
    heldFolder.reset();
    setAcceptDrops(true);
    ui->fileOpenButton->setEnabled(true);
    ui->startButton->setEnabled(true);
}

// Logs and shows a missing tool once per run, however many jobs report it; the next start clears
// the flag with the rest of the state.
void MainWindow::conversionToolMissing(QString program)
{
    if (runState.toolMissingReported)
        return;
    // Set before the message box opens: the box runs its own event loop, in which another report
    // can arrive and must find the flag set.
    runState.toolMissingReported = true;
    updateLog(QStringLiteral("\nERROR: could not run ") + QDir::toNativeSeparators(program)
              + QStringLiteral(" - it is not installed or not where VELMOR expects it. Conversions cannot proceed.\n"));
    // During a stop the log line is enough; a modal box would hold up the closing.
    if (stopGuard.isStopping())
        return;
    QMessageBox::critical(this, tr("Cannot Run ffmpeg"),
                          tr("VELMOR could not start:\n\n    %1\n\n%2").arg(QDir::toNativeSeparators(program), conversionToolHint()),
                          QMessageBox::Ok);
}

void MainWindow::conversionStalled(QString inputFile)
{
    // Counted once for the file: by its failure line, or by the warning on an output kept all the same.
    runState.stalled << inputFile;
    updateLog(QStringLiteral("\nERROR: ") + inputFile
              + QStringLiteral(" stalled during conversion and was stopped. This usually means the file was cut mid-write and ffmpeg cannot find a packet boundary.\n"));
}

// Derived from the start button, so any code that enables or disables it also changes what
// closeEvent() does.
bool MainWindow::isRunning() const
{
    return !ui->startButton->isEnabled();
}
