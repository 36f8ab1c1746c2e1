// The TS-to-MP4 stage of a directory run and the verdict on each MP4.
#include "run/directoryrun.h"

#include "convert/conversionarguments.h"
#include "convert/conversionoutput.h"
#include "convert/copycheck.h"
#include "convert/mp4verification.h"
#include "convert/sourcecensusscan.h"
#include "convert/sourceduration.h"
#include "convert/streamtimespan.h"
#include "convert/transportstreampackets.h"
#include "folder/folderpaths.h"
#include "jobs/conversiontool.h"

#include <QDebug>
#include <QFileInfo>

// A stop returns without touching the launcher, but an unreadable folder still hands it the job
// list as it stands, as convertVideoFiles does when no file is left to convert.
void DirectoryRun::startVideoConversion()
{
    qDebug() << "\nMainWindow::startVideoConversion() - Kick off process to start converting files";
    if (stopGuard.isStopping())
        return;
    if (!folderStillReadable()) {
        videoLauncher.launchJobs(runState.videoJobs);
        return;
    }
    const QStringList listed = folderEntries(folder, {QStringLiteral("*.ts"), QStringLiteral("*.TS")});
    // Exactly one underscore is asked for, so a name with none or two is passed over as well:
    // a_b.ts is taken, ab.ts and a_b_c.ts are not.
    QStringList toConvert;
    for (const QString &name : listed) {
        // Joined runs have one underscore; segments have three and are never converted.
        if (name.count(QLatin1Char('_')) == 1)
            toConvert << name;
    }
    runState.videoFiles = toConvert;

    // removeAll returns how many entries went, so the line is logged just for a name that was
    // listed; a failed join that left no file behind passes silently.
    for (const QString &name : qAsConst(runState.failedJoins)) {
        if (runState.videoFiles.removeAll(name) > 0)
            updateLog(QStringLiteral("Not converting ") + name + QStringLiteral(" - its concatenation failed\n"));
    }
    convertVideoFiles();
}

void DirectoryRun::convertVideoFiles()
{
    qDebug() << "\nMainWindow::convertVideoFiles() - Convert the TS to MP4";
    const QString toolPath = conversionToolPath();
    if (runState.videoFiles.isEmpty()) {
        videoLauncher.launchJobs(runState.videoJobs);
        return;
    }

    updateLog(QStringLiteral("\n*** Converting ts files to mp4 ***\n"));
    const bool dropAudio = !runState.flightCamAudioFiles.isEmpty();
    queueConversions(runState.videoFiles, QStringLiteral(".mp4"), toolPath, runState.videoJobs,
                     [this, dropAudio](const QString &input, const QString &partial) {
                         // The bare name is the key under which dating is filled here and asked
                         // for the creation time further down, so that order must hold. The
                         // duration callback borrows input by reference and is good only while
                         // this call lasts.
                         const QString name = QFileInfo(input).fileName();
                         // Before the source is read below.
                         runState.dating.sourceQueued(name, input, [&input] { return recordingSeconds(input); });
                         QString readFailure;
                         // A false answer means nothing until readFailure has been looked at. An
                         // unreadable source is recorded as failed and answered with an empty
                         // argument list in place of a command.
                         const bool onlyHevc = hasOnlyHevcVideo(input, &readFailure);
                         if (!readFailure.isEmpty()) {
                             runState.failures.fileFailed(QFileInfo(input).fileName(), readFailure);
                             return QStringList();
                         }
                         return withCreationTime(videoConversionArguments(input, partial, dropAudio, onlyHevc),
                                                 runState.dating.creationTimeFor(name));
                     });
    qDebug() << "Starting queue";
    emit videoConversionsQueued(runState.videoJobs);
    videoLauncher.launchJobs(runState.videoJobs);
}

void DirectoryRun::newVideoConversion(int count)
{
    qDebug() << "\nMainWindow::newVideoConversion() - Signal handler for start of new file conversion";
    // A second run without the streams the MP4 refused, or without corrupt packets,
    // is still the same conversion of the same source.
    if (runState.videoStreamsLeftOut.contains(count) || runState.corruptPacketsDropped.contains(count))
        return;
    const QString name = runState.videoJobs.at(count).inputFile;
    runState.sourceCensus = std::make_unique<SourceCensusScan>(directoryPath() + name, stopGuard);
    emit conversionStarted(count);
    updateLog(QStringLiteral("Converting ") + name + QStringLiteral(" to mp4\n"));
}

// The checks run from the outside in: folder, source, refused streams, the partial file itself,
// then its contents against the source. An output reaches renameIntoPlace only after passing them
// all.
void DirectoryRun::completedVideoConversion(int count)
{
    qDebug() << "\nMainWindow::completedVideoConversion() - Signal handler for completion of individual file conversion";
    const QString name = runState.videoJobs.at(count).inputFile;
    const QString sourcePath = directoryPath() + name;
    const QString outputPath = outputPathFor(directoryPath(), name, QStringLiteral(".mp4"));
    const QString partialPath = partialPathFor(outputPath);

    // A folder or a source gone with a pulled card is why its tool failed, so that is the line.
    if (outputLostWithFolder(name, partialPath))
        return;
    // On false the failure is already recorded and the partial kept under another name or
    // discarded, so nothing is left to tidy here.
    if (!sourceUnchanged(runState.videoJobs.at(count), sourcePath, partialPath))
        return;
    if (handledStreamRefusal(count, partialPath))
        return;
    const QString reason = toolFailureReason(videoLauncher, runState.videoJobs.at(count), sourcePath);
    if (!partialOutputWritten(name, partialPath, reason))
        return;

    static const FileCensus noCensus;
    // A census counts only if it was made for this very source; otherwise the static default one
    // stands in, which outlives the reference bound to it.
    const FileCensus &census = runState.sourceCensus && runState.sourceCensus->sourcePath() == sourcePath
        ? runState.sourceCensus->result()
        : noCensus;
    const QString toolOutput = videoLauncher.endedJobOutput();
    // The job's own arguments say whether the sound was left out on purpose, because dropAudio is
    // gone by now. For a job with no streams left out, value() gives an empty list.
    CopyCheck copy = CopyCheck::of(readMp4Index(partialPath), census, toolOutput,
                                   runState.videoStreamsLeftOut.value(count),
                                   runState.videoJobs.at(count).arguments.contains(QStringLiteral("-an")));
    copy.corruptDropped = runState.corruptPacketsDropped.contains(count);
    copy.givenUpBecause = runState.corruptPacketsDropped.value(count);
    // A tool that gave up at a corrupt packet left only the start of a source that goes on.
    if (videoLauncher.endedJobExitedNonZero() && !copy.corruptDropped && !stopGuard.isStopping()
        && copy.endedShortOf(conversionInputDuration(toolOutput).value_or(-1))) {
        // No job gets a third pass this way: once runAgain accepts job 3, its position goes into
        // corruptPacketsDropped, so at its next completion corruptDropped is true and the
        // condition above fails.
        Job again = runState.videoJobs.at(count);
        again.arguments = withCorruptPacketsDropped(again.arguments);
        discardPartial(partialPath);
        qDebug() << "Converting again with corrupt packets dropped: " << again.arguments;
        if (videoLauncher.runAgain(again)) {
            // Stored only once the launcher has accepted the job, so that the list matches what
            // the tool runs. The first pass's reason is saved too, since a rejection or note after
            // the second pass may have to quote it.
            runState.videoJobs[count] = again;
            runState.corruptPacketsDropped.insert(count, reason);
        }
        return;
    }

    // Placed after the repeat's return, so a job sent round again does not log its left-out
    // streams twice.
    logStreamsLeftOut(count);
    const KeptSource kept = keptSource(count, sourcePath, census);
    if (!kept.readFailure.isEmpty()) {
        if (!outputLostWithFolder(name, partialPath)) {
            runState.failures.fileFailed(name, kept.readFailure);
            discardPartial(partialPath);
        }
        return;
    }
    const bool accepted = verifyConversion(name, sourcePath, partialPath, kept,
                                           reason.isEmpty() ? copy.givenUpBecause : reason, toolOutput, copy);
    if (!accepted) {
        discardPartial(partialPath);
        return;
    }

    renameIntoPlace(name, partialPath, outputPath);
}

// Returns whether the MP4 may take its final name. Size and length are judged first, then what is
// missing from it. A stop gives false with no failure recorded, so false alone does not mean the
// MP4 was found bad.
bool DirectoryRun::verifyConversion(const QString &fileName, const QString &sourcePath, const QString &partialPath,
                                  const KeptSource &kept, const QString &failureReason,
                                  const QString &conversionOutput, const CopyCheck &copy)
{
    const qint64 sourceBytes = kept.bytes;
    // The conversion read the source's duration already; a second look costs a tool start.
    const std::optional<double> readByConversion = conversionInputDuration(conversionOutput);
    const double wholeSourceSeconds =
        readByConversion ? *readByConversion : probeDuration(sourcePath, ProbeLimits(), &stopGuard);
    const double sourceSeconds = keptSourceSeconds(wholeSourceSeconds, kept.seconds);
    // The MP4's own index, read before the tool's next start, says what it holds.
    const double outputSeconds = copy.mp4.readable ? secondsAsTheToolPrints(copy.mp4.seconds) : -1;
    // A scan or a probe cut short by the stop, or by the folder going, says nothing about the MP4.
    if (stopGuard.isStopping() || outputLostWithFolder(fileName, partialPath))
        return false;
    const qint64 outputBytes = copy.mp4.sampleBytes();
    const ConversionVerdict verdict = classifyConversion(sourceBytes, sourceSeconds, outputBytes, outputSeconds);
    if (verdict == ConversionVerdict::Unusable || verdict == ConversionVerdict::Incomplete) {
        runState.failures.fileFailed(fileName, failureReason, rejectionText(verdict, sourceBytes, outputBytes));
        return false;
    }
    const QString missing = copy.missingText();
    if (!missing.isEmpty()) {
        runState.failures.fileFailed(fileName, failureReason, missing);
        return false;
    }
    // Missing content has been ruled out by now, so dropped packets lead to a note and not a
    // failure, and the return skips the note on shortness. The codes vide and soun are the MP4
    // handler types of picture and sound tracks.
    if (copy.corruptDropped) {
        updateLog(corruptDroppedNote(fileName, copy.givenUpBecause, copy.pictures, copy.mp4.samples("vide"),
                                     copy.sound, copy.mp4.samples("soun")));
        return true;
    }
    if (verdict == ConversionVerdict::Short) {
        const QString note = shortNoteLine(fileName, sourceSeconds, outputSeconds);
        if (!note.isEmpty())
            updateLog(note);
    }
    return true;
}
