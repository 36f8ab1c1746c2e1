// The directory run as a whole: start, listing, locking, tool trouble, verdict.
#include "run/directoryrun.h"

#include "convert/unhandledfiles.h"
#include "folder/folderpaths.h"
#include "folder/pathlimit.h"
#include "folder/runfolder.h"
#include "join/concatenate.h"
#include "join/runsbeyondpathlimit.h"
#include "run/runquestions.h"
#include "runlog/runlog.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

DirectoryRun::DirectoryRun(RunQuestions &questions, QObject *parent)
    : QObject(parent)
    , questions(questions)
    , runLog(std::make_unique<RunLog>())
{
    for (Launcher *launcher : {&videoLauncher, &audioLauncher}) {
        connect(launcher, &Launcher::jobEnded, this,
                [this, launcher] { runLog->noteToolOutput(launcher->endedJobOutput()); });
    }
    makeConnections();
}

DirectoryRun::~DirectoryRun()
{
    // Never leave a child process or a running thread behind, however the run goes.
    if (isRunning())
        stopGuard.stop();
    disposeOfConcatenator();
}

void DirectoryRun::makeConnections()
{
    // The launchers, the join worker and the scans hear the stop from stopGuard itself.
    connect(&stopGuard, &StopGuard::stopRequested, this, &DirectoryRun::stoppedRun);
    connect(this, &DirectoryRun::splitFileProcessingStarted, this, &DirectoryRun::newConcatenation);
    connect(this, &DirectoryRun::splitFileProcessingEnded, this, &DirectoryRun::completedConcatenation);
    connect(&videoLauncher, &Launcher::jobStarted, this, &DirectoryRun::newVideoConversion);
    connect(&videoLauncher, &Launcher::jobEnded, this, &DirectoryRun::completedVideoConversion);
    connect(&videoLauncher, &Launcher::launcherEnded, this, &DirectoryRun::startAudioConversion);
    connect(&videoLauncher, &Launcher::jobFailedToStart, this, &DirectoryRun::conversionToolMissing);
    connect(&audioLauncher, &Launcher::jobFailedToStart, this, &DirectoryRun::conversionToolMissing);
    connect(&videoLauncher, &Launcher::jobTimedOut, this, &DirectoryRun::conversionStalled);
    connect(&audioLauncher, &Launcher::jobTimedOut, this, &DirectoryRun::conversionStalled);
    connect(&audioLauncher, &Launcher::jobStarted, this, &DirectoryRun::newAudioConversion);
    connect(&audioLauncher, &Launcher::jobEnded, this, &DirectoryRun::completedAudioConversion);
    connect(&audioLauncher, &Launcher::launcherEnded, this, &DirectoryRun::directoryProcessingFinished);
    connect(this, &DirectoryRun::processingTerminated, this, &DirectoryRun::directoryProcessingFinished);
    // After each job's own verdict: the jobs after it cannot succeed in a folder that is gone.
    connect(&videoLauncher, &Launcher::jobEnded, this, [this] { dropJobsIfFolderLost(videoLauncher); });
    connect(&audioLauncher, &Launcher::jobEnded, this, [this] { dropJobsIfFolderLost(audioLauncher); });
}

QString DirectoryRun::directoryPath() const
{
    return folderPrefix(folder);
}

QString DirectoryRun::runLogPath() const
{
    return runLog->path();
}

void DirectoryRun::setFullyAutomatic(bool on)
{
    fullyAutomatic = on;
}

void DirectoryRun::stop()
{
    stopGuard.stop();
}

void DirectoryRun::log(QString logMessage)
{
    runLog->append(logMessage);
    logMessage += runLogCutNote();
    questions.logLine(logMessage);
}

void DirectoryRun::start(const QString &folderText, bool fullyAutomaticRun)
{
    folder = folderText;
    fullyAutomatic = fullyAutomaticRun;
    running = true;
    emit processingStarted();
    const QString runLogNote = startRunLog(folderText);
    log(QStringLiteral("----------------------------------------------------------------------\n"));
    log(QStringLiteral("Processing directory: ") + folderText + QLatin1Char('\n'));
    log(runLogNote);

    runState = RunState(logLine);

    runFolder = identityOfFolder(folderText);
    // A stop in a line above has let go of the folder for good.
    if (!stopGuard.isStopping())
        heldFolder = std::make_shared<RunFolder>(folderText);
    // A card pulled out after it was chosen lists as empty; that is no success.
    const QFileInfo folderInfo(folderText);
    if (!folderInfo.isDir() || !folderInfo.isReadable())
        runState.failures.folderUnreadable(folderText, RunFailures::FolderLoss::BeforeRun);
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
    runState.pendingRuns = groupSplitFiles(tsFiles, [prefix](const QString &name) {
        return QFileInfo(prefix + name).size();
    });
    const QStringList tsBeyondPathLimit =
        entriesBeyondPathLimit(folderText, {QStringLiteral("*.TS"), QStringLiteral("*.ts")});
    for (const QString &warning :
         setAsideRunsBeyondPathLimit(runState.pendingRuns, tsBeyondPathLimit, pathLimitText()))
        runState.failures.failed(warning);
    emit runStarted(prefix, runState.pendingRuns);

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
    log(QStringLiteral("\n*** Concatenating split camera files ***\n"));
    log(QStringLiteral("Found ") + QString::number(runState.pendingRuns.size())
        + QStringLiteral(" camera recording(s) to join\n"));
    startConcatenation();
}

void DirectoryRun::directoryProcessingFinished()
{
    qDebug() << "\nMainWindow::directoryProcessingFinished - Signal handler for process completion";
    const int failureCount = runState.failures.count();
    const QString verdict = failureCount == 0 ? QStringLiteral("Successful!")
                                              : QString::number(failureCount) + QStringLiteral(" Failures!");
    log(failureCount == 0 ? QStringLiteral("\nProcessing completed with no errors\n")
                          : QStringLiteral("\nProcessing completed with errors\n"));
    finishRunLog(verdict);
    emit runEnded(failureCount > 0);
    folderLock.reset();
    heldFolder.reset();
    running = false;
    emit finished(verdict, failureCount);
}

void DirectoryRun::conversionToolMissing(QString program)
{
    if (runState.toolMissingReported)
        return;
    runState.toolMissingReported = true;
    log(QStringLiteral("\nERROR: could not run ") + program
        + QStringLiteral(" - it is not installed or not where VELMOR expects it. Conversions cannot proceed.\n"));
    if (stopGuard.isStopping())
        return;
    questions.toolMissing(program);
}

void DirectoryRun::conversionStalled(QString inputFile)
{
    // Counted once for the file: by its failure line, or by the warning on an output kept all the same.
    runState.stalled << inputFile;
    log(QStringLiteral("\nERROR: ") + inputFile
        + QStringLiteral(" stalled during conversion and was stopped. This usually means the file was cut mid-write and ffmpeg cannot find a packet boundary.\n"));
}
