// The directory run as a whole: start, listing, locking, tool trouble, verdict.
#include "run/directoryrun.h"

#include "convert/unhandledfiles.h"
#include "folder/folderpaths.h"
#include "folder/pathlimit.h"
#include "folder/runfolder.h"
#include "join/runsbeyondpathlimit.h"
#include "run/runquestions.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

// Carries a run from the chosen folder to its verdict. The start opens the log, resets the shared
// runState, takes hold of the folder and its lock, then lists the recordings and goes on to
// joining split ones or straight to conversion. Missing tools and stalled conversions are noted in
// runState as they are reported. The end reads the failure count, closes the log and gives up lock
// and folder before announcing the result.
void DirectoryRun::start(const QString &folderText, bool fullyAutomaticRun)
{
    folder = folderText;
    fullyAutomatic = fullyAutomaticRun;
    running = true;
    emit processingStarted();
    // Needs fullyAutomatic set above, as the log's header records it. The note it returns is held
    // back until the heading lines are out.
    const QString runLogNote = startRunLog(folderText);
    updateLog(QStringLiteral("----------------------------------------------------------------------\n"));
    updateLog(QStringLiteral("Processing directory: ") + QDir::toNativeSeparators(folderText) + QLatin1Char('\n'));
    updateLog(runLogNote);

    // Replaces everything the previous run left, the failure count included, so a failure counted
    // above this line would be lost.
    runState = RunState(logLine);

    runFolder = identityOfFolder(folderText);
    // A stop in a line above has let go of the folder for good.
    if (!stopGuard.isStopping())
        heldFolder = std::make_shared<RunFolder>(folderText);
    // A card pulled out after it was chosen lists as empty; that is no success.
    const QFileInfo folderInfo(folderText);
    // Counted, but the run goes on: for a folder without a valid identity lockFolder() returns
    // true, and the failure shows in the verdict at the end.
    if (!folderInfo.isDir() || !folderInfo.isReadable())
        runState.failures.folderUnreadable(folderText, RunFailures::FolderLoss::BeforeRun);
    // False comes back only when another window holds the folder. That failure is already counted,
    // and no recording has been listed yet.
    if (!lockFolder()) {
        emit processingTerminated();
        return;
    }

    const QStringList tsFiles = folderEntries(folderText, {QStringLiteral("*.TS"), QStringLiteral("*.ts")});
    for (const QString &warning : unhandledFileWarnings(folderText, tsFiles))
        runState.failures.failed(warning);
    const QStringList wavFiles = folderEntries(folderText, {QStringLiteral("*.WAV"), QStringLiteral("*.wav")});
    for (const QString &name : wavFiles) {
        if (name.contains(QLatin1String("flight_cam")))
            runState.flightCamAudioFiles << name;
    }

    const QString prefix = directoryPath();
    // The grouping works on bare names, so the callback puts the folder in front to find each
    // size.
    runState.pendingRuns = groupSplitFiles(tsFiles, [prefix](const QString &name) {
        return QFileInfo(prefix + name).size();
    });
    const QStringList tsBeyondPathLimit =
        entriesBeyondPathLimit(folderText, {QStringLiteral("*.TS"), QStringLiteral("*.ts")});
    // Has to come before runStarted and the test for emptiness, since both take pendingRuns as it
    // stands after this call.
    for (const QString &warning :
         setAsideRunsBeyondPathLimit(runState.pendingRuns, tsBeyondPathLimit, pathLimitText()))
        runState.failures.failed(warning);
    emit runStarted(prefix, runState.pendingRuns);

    // With nothing to join, the conversion starts at once and the joining signal is not sent.
    if (runState.pendingRuns.isEmpty()) {
        startVideoConversion();
        return;
    }

    qDebug() << "Split files detected for concatenation";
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

void DirectoryRun::directoryProcessingFinished()
{
    qDebug() << "\nMainWindow::directoryProcessingFinished - Signal handler for process completion";
    // Read once, so that the verdict, runEnded and finished agree even if a later step adds a
    // failure. A count of 3 gives "3 Failures!".
    const int failureCount = runState.failures.count();
    QString verdict;
    if (failureCount == 0) {
        verdict = QStringLiteral("Successful!");
        updateLog(QStringLiteral("\nProcessing completed with no errors\n"));
    } else {
        verdict = QString::number(failureCount) + QStringLiteral(" Failures!");
        updateLog(QStringLiteral("\nProcessing completed with errors\n"));
    }
    finishRunLog(verdict);
    emit runEnded(failureCount > 0);
    folderLock.reset();
    heldFolder.reset();
    // Lock, folder and flag are cleared before the signal, so a slot on finished finds the run
    // idle.
    running = false;
    emit finished(verdict, failureCount);
}

void DirectoryRun::conversionToolMissing(QString program)
{
    if (runState.toolMissingReported)
        return;
    // Set before logging, which serves events: a second report arriving meanwhile must find it
    // set. The flag lives in runState, so the next run can report again.
    runState.toolMissingReported = true;
    updateLog(QStringLiteral("\nERROR: could not run ") + QDir::toNativeSeparators(program)
              + QStringLiteral(" - it is not installed or not where VELMOR expects it. Conversions cannot proceed.\n"));
    // After a stop the line in the log is enough; no question is put up.
    if (stopGuard.isStopping())
        return;
    questions.toolMissing(program);
}

void DirectoryRun::conversionStalled(QString inputFile)
{
    // Counted once for the file: by its failure line, or by the warning on an output kept all the same.
    runState.stalled << inputFile;
    updateLog(QStringLiteral("\nERROR: ") + inputFile
        + QStringLiteral(" stalled during conversion and was stopped. This usually means the file was cut mid-write and ffmpeg cannot find a packet boundary.\n"));
}
