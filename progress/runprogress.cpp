/*
 * Turns the signals of a DirectoryRun into one share of bytes done over three stages. runStarted
 * estimates the total of each stage, and a queued batch later replaces the estimate with its own
 * sum. joinStarted and conversionStarted set the current item, the bytes before it and the path
 * its output grows at. From then on refresh, called by them and by the timer, adds the size of
 * that output to the bytes before it and passes the share on through status and presenter.
 */
#include "progress/runprogress.h"

#include "convert/conversionarguments.h"
#include "folder/folderpaths.h"
#include "join/splitrun.h"
#include "progress/progresspresenter.h"
#include "run/directoryrun.h"

#include <QFileInfo>
#include <QSet>

#include <numeric>

namespace {

// Twice as often as the bar must change while work moves.
constexpr int pollIntervalMs = 250;

// A file that does not exist has size 0 for QFileInfo and adds nothing.
qint64 bytesOf(const QString &prefix, const QStringList &names)
{
    qint64 bytes = 0;
    for (const QString &name : names)
        bytes += QFileInfo(prefix + name).size();
    return bytes;
}

// Sums the first count jobs: the whole batch for a stage's total, or just those before a position
// for the bytes already behind it.
qint64 jobBytes(const QList<Job> &jobs, int count)
{
    qint64 bytes = 0;
    for (int i = 0; i < count && i < jobs.size(); ++i)
        bytes += jobs.at(i).inputSize;
    return bytes;
}

} // namespace

RunProgress::RunProgress(ProgressPresenter &presenter, QObject *parent)
    : QObject(parent)
    , presenter(presenter)
    , status(presenter)
{
    poll.setInterval(pollIntervalMs);
    connect(&poll, &QTimer::timeout, this, &RunProgress::refresh);
}

RunProgress::~RunProgress() = default;

void RunProgress::follow(const DirectoryRun *run)
{
    // Each call adds connections, so following the same run twice would handle every signal twice.
    connect(run, &DirectoryRun::runStarted, this, &RunProgress::runStarted);
    connect(run, &DirectoryRun::joinStarted, this, &RunProgress::joinStarted);
    connect(run, &DirectoryRun::videoConversionsQueued, this, &RunProgress::videoConversionsQueued);
    connect(run, &DirectoryRun::audioConversionsQueued, this, &RunProgress::audioConversionsQueued);
    connect(run, &DirectoryRun::conversionStarted, this, &RunProgress::conversionStarted);
    connect(run, &DirectoryRun::runEnded, this, &RunProgress::runEnded);
}

void RunProgress::runStarted(const QString &folderPrefix, const QList<SplitRun> &runs)
{
    prefix = folderPrefix;
    // One entry per Stage, in the order of the enum, whose values are the indexes.
    stages = QList<StageBytes>{StageBytes(), StageBytes(), StageBytes()};
    stage = Joining;
    item = StatusProgress::Item();
    growingPath.clear();
    runBytes.clear();

    // Until each stage lists its own work, its bytes are what the card holds now;
    // every joined run becomes one more source to convert.
    QSet<QString> joinedNames;
    for (const SplitRun &run : runs) {
        runBytes << bytesOf(prefix, run.files);
        joinedNames << joinedFileName(run);
    }
    // The qint64 start value makes the sum 64 bits wide; a plain 0 would add up in int and
    // overflow on large recordings.
    const qint64 joinBytes = std::accumulate(runBytes.cbegin(), runBytes.cend(), qint64(0));
    stages[Joining].total = joinBytes;
    QStringList sources;
    const QStringList listed = folderEntries(prefix, {QStringLiteral("*.ts")});
    for (const QString &name : listed) {
        // A name like cam0_12.ts has one underscore, a segment name has three and is left out. An
        // output already there from a run about to be joined is left out too, as joinBytes stands
        // for it below.
        if (name.count(QLatin1Char('_')) == 1 && !joinedNames.contains(name))
            sources << name;
    }
    // With 100 bytes to join and another source of 40, joining counts 100 and video 140.
    stages[Video].total = bytesOf(prefix, sources) + joinBytes;
    stages[Audio].total = bytesOf(prefix, folderEntries(prefix, {QStringLiteral("*.raw")}));

    status.runStarted();
    elapsed.start();
    poll.start();
}

void RunProgress::joinStarted(const SplitRun &run, int remaining)
{
    // Of 5 runs with 4 remaining, this is number 1. More remaining than were measured gives a
    // number below 1, which has no entry in runBytes.
    const int number = runBytes.size() - remaining;
    if (number < 1)
        return;
    enterStage(Joining);
    item = {QStringLiteral("Joining"), joinedFileName(run), QStringLiteral("run"), number, int(runBytes.size())};
    // For runs of 10, 20 and 30 bytes, the third starts at 30 with 30 of its own.
    itemBase = std::accumulate(runBytes.cbegin(), runBytes.cbegin() + (number - 1), qint64(0));
    itemBytes = runBytes.at(number - 1);
    growingPath = prefix + item.name + QStringLiteral(".partial");
    refresh();
}

void RunProgress::videoConversionsQueued(const QList<Job> &jobs)
{
    conversionsQueued(Video, jobs, QStringLiteral(".mp4"));
}

void RunProgress::audioConversionsQueued(const QList<Job> &jobs)
{
    conversionsQueued(Audio, jobs, QStringLiteral(".wav"));
}

void RunProgress::conversionsQueued(Stage conversionStage, const QList<Job> &jobs, const QString &extension)
{
    enterStage(conversionStage);
    stageJobs = jobs;
    stageExtension = extension;
    stages[stage].total = jobBytes(jobs, jobs.size());
    // Otherwise the timer would go on measuring the output of the stage before.
    growingPath.clear();
}

void RunProgress::conversionStarted(int position)
{
    // position counts from 0 in the batch queued last, so the batch must be queued before its
    // conversions start.
    if (position < 0 || position >= stageJobs.size())
        return;
    const Job &job = stageJobs.at(position);
    item = {QStringLiteral("Converting"), job.inputFile, QStringLiteral("file"), position + 1,
            int(stageJobs.size())};
    itemBase = jobBytes(stageJobs, position);
    itemBytes = job.inputSize;
    growingPath = partialPathFor(outputPathFor(prefix, job.inputFile, stageExtension));
    refresh();
}

void RunProgress::runEnded(bool failed)
{
    // Stopped first, since a later tick would write the status line again after it was cleared.
    poll.stop();
    status.clear();
    presenter.showEnd(failed);
}

void RunProgress::enterStage(Stage next)
{
    // Whatever an earlier stage had left is done or will not be done.
    for (int earlier = 0; earlier < next; ++earlier)
        stages[earlier].done = stages[earlier].total;
    stage = next;
}

void RunProgress::refresh()
{
    // Between runStarted and the first item the timer already ticks, but there is nothing to name
    // yet.
    if (item.name.isEmpty())
        return;
    const qint64 itemDone = growingPath.isEmpty() ? 0 : fileBytesDone(itemBytes, QFileInfo(growingPath).size());
    stages[stage].done = itemBase + itemDone;
    // Comes before showShare because it updates the share that status keeps.
    status.show(item, runFraction(stages), elapsed.elapsed());
    presenter.showShare(status.shownFraction());
}
