// Streams an MP4 cannot hold: converting again without them, saying so, and
// judging the MP4 by what it was meant to keep. Also the tool's own word on a failure.
#include "run/directoryrun.h"

#include "convert/conversionarguments.h"
#include "convert/conversionoutput.h"
#include "convert/keptsharescan.h"
#include "convert/mp4verification.h"
#include "convert/packetcensus.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>

// Deals with streams an MP4 refuses, from the failed attempt to the measure the finished file is
// held against. A refusal found in the ended job's output becomes either a recorded failure or a
// second run of the same job with those streams cut from its arguments. What was cut is remembered
// per job index in runState.videoStreamsLeftOut, which both the log note and the measuring of the
// source read. The launcher's output must still be that of job count when these methods ask for
// it.
bool DirectoryRun::handledStreamRefusal(int count, const QString &partialPath)
{
    QList<int> leftOut;
    for (const ListedStream &stream : runState.videoStreamsLeftOut.value(count))
        leftOut << stream.index;
    const StreamRefusalOutcome outcome = streamRefusalOutcome(videoLauncher.endedJobOutput(), leftOut);
    if (outcome.leaveOut.isEmpty() && outcome.failure.isEmpty())
        return false;

    // The refused run leaves an empty MP4 behind, and the tool would ask before replacing it.
    discardPartial(partialPath);
    const Job &job = runState.videoJobs.at(count);
    if (!outcome.failure.isEmpty()) {
        runState.failures.fileFailed(job.inputFile, outcome.failure);
        return true;
    }

    Job narrowed = job;
    // Each pass narrows what the last one left, and line by line the job in the list does the
    // same: a second refusal starts from arguments that already lack the streams of the first.
    for (const ListedStream &stream : outcome.leaveOut)
        narrowed.arguments = withInputStreamLeftOut(narrowed.arguments, stream.index);
    qDebug() << "Converting again without streams the MP4 cannot hold: " << narrowed.arguments;
    // Until the new run has started, the list and the left-out record stay as they were. True only
    // says that the refusal was dealt with here, not that a conversion is under way.
    if (!videoLauncher.runAgain(narrowed))
        return true;
    runState.videoJobs[count] = narrowed;
    runState.videoStreamsLeftOut[count] << outcome.leaveOut;
    return true;
}

void DirectoryRun::logStreamsLeftOut(int count)
{
    const QString name = runState.videoJobs.at(count).inputFile;
    for (const ListedStream &stream : runState.videoStreamsLeftOut.value(count)) {
        // The kind arrives capitalised, as in "Audio", so it is lowered to read as part of the
        // sentence: "its audio stream #2 (...)".
        updateLog(QStringLiteral("NOTE: ") + name + QStringLiteral(" - its ") + stream.kind.toLower()
                  + QStringLiteral(" stream #") + QString::number(stream.index) + QStringLiteral(" (") + stream.codec
                  + QStringLiteral(") cannot be stored in an MP4 and was left out; ") + name
                  + QStringLiteral(" keeps it\n"));
    }
}

KeptSource DirectoryRun::keptSource(int count, const QString &sourcePath, const FileCensus &census)
{
    // Starts from the whole file, with -1 for a length not measured. Without left-out streams, or
    // after a failed census, this is also the answer.
    KeptSource kept{QFileInfo(sourcePath).size(), -1, census.readFailure};
    if (!kept.readFailure.isEmpty())
        return kept;
    QSet<int> leftOutPids;
    for (const ListedStream &stream : runState.videoStreamsLeftOut.value(count))
        leftOutPids << stream.pid;
    // ffmpeg's -an drops all audio without a refusal, so those streams have to be gathered from
    // the input listing.
    const bool audioLeftOut = runState.videoJobs.at(count).arguments.contains(QStringLiteral("-an"));
    QSet<int> keptPids;
    for (const ListedStream &stream : listedInputStreams(videoLauncher.endedJobOutput())) {
        if (audioLeftOut && stream.kind == QLatin1String("Audio"))
            leftOutPids << stream.pid;
        else if (!leftOutPids.contains(stream.pid))
            keptPids << stream.pid;
    }
    // Transport stream PIDs run from 0 to 8191, so -1 matches no packet. Were it the only entry,
    // the scan below would read the source for nothing.
    leftOutPids.remove(-1);
    keptPids.remove(-1);
    if (leftOutPids.isEmpty())
        return kept;
    KeptShareScan scan(sourcePath, leftOutPids, keptPids, &census);
    const KeptStreams measured = scan.run(stopGuard);
    // A source of 1000 bytes with 300 left out counts as 700. A measure of 0, or of 1000 and more,
    // changes nothing, so the size cannot drop to zero or below here.
    if (measured.leftOutBytes > 0 && measured.leftOutBytes < kept.bytes)
        kept.bytes -= measured.leftOutBytes;
    kept.seconds = measured.seconds;
    kept.readFailure = measured.readFailure;
    return kept;
}

QString DirectoryRun::toolFailureReason(const Launcher &launcher, const Job &job, const QString &inputPath) const
{
    // Both argument vectors end in the output path; the log line names the file already.
    const QStringList jobPaths{inputPath, job.arguments.value(job.arguments.size() - 1)};
    // The exit code decides whose words are looked for: the tool's own after a non-zero exit, the
    // system's otherwise.
    const QString line = launcher.endedJobExitedNonZero() ? lastToolErrorLine(launcher.endedJobOutput(), jobPaths)
                                                          : lastSystemErrorLine(launcher.endedJobOutput(), jobPaths);
    if (line.isEmpty())
        return QString();
    return QFileInfo(job.program).completeBaseName() + QStringLiteral(": ") + line;
}
