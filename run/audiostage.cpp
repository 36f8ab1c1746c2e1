// The RAW-to-WAV stage, the last of a directory run.
#include "run/directoryrun.h"

#include "convert/conversionarguments.h"
#include "convert/conversionoutput.h"
#include "convert/recordingtime.h"
#include "convert/wavcheck.h"
#include "folder/folderpaths.h"
#include "jobs/conversiontool.h"

#include <QDebug>
#include <QFileInfo>

// Follows the video launcher's launcherEnded signal. Every way through this stage ends in
// launchJobs, even with no jobs queued, because the audio launcher's own launcherEnded is what is
// connected to directoryProcessingFinished.
void DirectoryRun::startAudioConversion()
{
    qDebug() << "\nMainWindow::startAudioConversion() - Kick off process to start converting audio files";
    if (!folderStillReadable()) {
        audioLauncher.launchJobs(runState.audioJobs);
        return;
    }
    // Listed here rather than at the start of the run, so the list is what the folder holds after
    // the video stage.
    runState.audioFiles = folderEntries(folder, {QStringLiteral("*.raw"), QStringLiteral("*.RAW")});
    convertAudioFiles();
}

void DirectoryRun::convertAudioFiles()
{
    qDebug() << "\nMainWindow::convertAudioFiles() - Convert the raw audio to WAV";
    const QString toolPath = conversionToolPath();
    if (runState.audioFiles.isEmpty()) {
        audioLauncher.launchJobs(runState.audioJobs);
        return;
    }

    updateLog(QStringLiteral("\n*** Converting raw files to wav ***\n"));
    // The builder notes the source for dating, then returns arguments that make the tool write to
    // the partial name. The inner callback holds input by reference, so it may be called only
    // while the caller's string lives.
    queueConversions(runState.audioFiles, QStringLiteral(".wav"), toolPath, runState.audioJobs,
                     [this](const QString &input, const QString &partial) {
                         runState.dating.sourceQueued(QFileInfo(input).fileName(), input, [&input] {
                             return rawAudioSeconds(QFileInfo(input).size());
                         });
                         return audioConversionArguments(input, partial);
                     });
    qDebug() << "Starting queue";
    // Sent before the launch, so listeners know the whole batch before conversionStarted gives a
    // position in it.
    emit audioConversionsQueued(runState.audioJobs);
    audioLauncher.launchJobs(runState.audioJobs);
}

void DirectoryRun::newAudioConversion(int count)
{
    qDebug() << "\nMainWindow::newAudioConversion() - Signal handler for start of new audio conversion";
    emit conversionStarted(count);
    updateLog(QStringLiteral("Converting ") + runState.audioJobs.at(count).inputFile + QStringLiteral(" to wav\n"));
}

// The checks go from root cause to symptom, and the first that fails has logged and counted the
// file, so it gets one verdict. Only an output that passes them all gets its final name.
void DirectoryRun::completedAudioConversion(int count)
{
    qDebug() << "\nMainWindow::completedAudioConversion() - Signal handler for completion of individual audio conversion";
    const QString name = runState.audioJobs.at(count).inputFile;
    const QString sourcePath = directoryPath() + name;
    const QString outputPath = outputPathFor(directoryPath(), name, QStringLiteral(".wav"));
    const QString partialPath = partialPathFor(outputPath);

    // A folder or a source gone with a pulled card is why its tool failed, so that is the line.
    if (outputLostWithFolder(name, partialPath))
        return;
    if (!sourceUnchanged(runState.audioJobs.at(count), sourcePath, partialPath))
        return;
    const QString reason = toolFailureReason(audioLauncher, runState.audioJobs.at(count), sourcePath);
    if (!partialOutputWritten(name, partialPath, reason))
        return;

    // A WAV the tool abandoned or was stopped in would otherwise pass as done.
    const qint64 expected = expectedWavDataBytes(QFileInfo(sourcePath).size());
    const qint64 got = wavDataChunkBytes(partialPath);
    if (got != expected) {
        // Asked again because the folder may have gone since the first check; the short WAV is
        // then put down to that.
        if (outputLostWithFolder(name, partialPath))
            return;
        // A negative size is worded as 0: got -1 with 3200 expected reads "the wav holds 0 of 3200
        // bytes of audio".
        runState.failures.fileFailed(name, reason,
                                      QStringLiteral("the wav holds ") + QString::number(qMax<qint64>(got, 0))
                                          + QStringLiteral(" of ") + QString::number(expected)
                                          + QStringLiteral(" bytes of audio"));
        discardPartial(partialPath);
        return;
    }

    renameIntoPlace(name, partialPath, outputPath);
}
