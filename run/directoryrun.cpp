// What a run holds, and how its stages follow one another.
#include "run/directoryrun.h"

#include "folder/folderpaths.h"
#include "join/concatenate.h"
#include "run/runquestions.h"
#include "runlog/runlog.h"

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

void DirectoryRun::updateLog(QString logMessage)
{
    runLog->append(logMessage);
    logMessage += runLogCutNote();
    questions.logLine(logMessage);
}

