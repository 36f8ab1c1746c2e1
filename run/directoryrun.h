#pragma once

#include "folder/folderidentity.h"
#include "jobs/launcher.h"
#include "jobs/stopguard.h"
#include "run/runstate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct CopyCheck;
struct FileCensus;
struct KeptSource;
class Concatenate;
class QLockFile;
class RunFolder;
class RunLog;
class RunQuestions;

// One unattended pass over a folder: joins its split runs, converts its
// recordings and raw audio, and reaches a verdict. Needs no widget: it says what
// happened by its signals and asks what it must know through its questions.
class DirectoryRun : public QObject
{
    Q_OBJECT

public:
    // questions must outlive the run.
    explicit DirectoryRun(RunQuestions &questions, QObject *parent = nullptr);
    ~DirectoryRun() override;

    // Starts a run over folder, which is not empty; a run with nothing to do
    // ends before this returns. Only one run at a time.
    void start(const QString &folder, bool fullyAutomatic);
    // Takes effect at the run's next decision.
    void setFullyAutomatic(bool on);
    // Stops the run for good, as a close answered Yes does: when it returns, no
    // tool or join is running any more, the file being written is discarded,
    // every finished file is kept, and nothing more is asked, deleted or
    // started. A stopped run reaches no verdict and lets go of the folder.
    void stop();
    // From start() to the verdict; a stopped run stays so until it goes.
    bool isRunning() const { return running; }
    bool isStopping() const { return stopGuard.isStopping(); }
    // The latest run's log file, empty before the first run.
    QString runLogPath() const;

public slots:
    // A text of the run's log: into its log file, then to logLine.
    void updateLog(QString logMessage);

signals:
    void splitFileProcessingStarted();
    void splitFileProcessingEnded();
    void processingStarted();
    void processingComplete();
    void processingTerminated();

    // Where the run is, for its progress. folderPrefix ends in "/"; remaining
    // counts the runs still to join after this one; position is a job's in its batch.
    void runStarted(const QString &folderPrefix, const QList<SplitRun> &runs);
    void joinStarted(const SplitRun &run, int remaining);
    void videoConversionsQueued(const QList<Job> &jobs);
    void audioConversionsQueued(const QList<Job> &jobs);
    void conversionStarted(int position);
    void runEnded(bool failed);
    // The verdict, "Successful!" or "N Failures!"; the folder is let go of.
    void finished(const QString &verdict, int failureCount);

private slots:
    void directoryProcessingFinished();
    void startConcatenation();
    void newConcatenation();
    void failedConcatenation(QString failure);
    void completedConcatenation();
    void completedRunConcatenation();
    void startAudioConversion();
    void newVideoConversion(int count);
    void completedVideoConversion(int count);
    void newAudioConversion(int count);
    void completedAudioConversion(int count);
    void conversionToolMissing(QString program);
    void conversionStalled(QString inputFile);
    void stoppedRun();

private:
    void startVideoConversion();
    void convertVideoFiles();
    void convertAudioFiles();
    bool checkOverwrite(QString file);
    QString directoryPath() const;

    void makeConnections();
    // False when the verification rejected the MP4, whose failure line then gives
    // failureReason before the verdict. The MP4 is judged against what it was meant to keep;
    // the source's duration comes from conversionOutput, or from a probe when it holds none.
    // The MP4 is read from its own index and must hold every picture a copy keeps.
    bool verifyConversion(const QString &fileName, const QString &sourcePath, const QString &partialPath,
                          const KeptSource &kept, const QString &failureReason, const QString &conversionOutput,
                          const CopyCheck &copy);
    // An empty list leaves the file out; the builder has logged and counted why.
    using ArgumentBuilder = std::function<QStringList(const QString &inputPath, const QString &partialPath)>;
    // Asks about each output and queues a job for every file that may be written.
    void queueConversions(const QStringList &names, const QString &extension, const QString &toolPath,
                          QList<Job> &jobs, const ArgumentBuilder &argumentsFor);
    // False, logged (with failureReason) and counted when the tool left no output at all.
    bool partialOutputWritten(const QString &fileName, const QString &partialPath,
                              const QString &failureReason = QString());
    // Gives a checked output its final name once its data is on the disk, and the
    // name is on the disk when it returns; a failure is logged and counted.
    void renameIntoPlace(const QString &fileName, const QString &partialPath, const QString &outputPath);
    // Removes an output that will not be finished, through the folder the run holds.
    void discardPartial(const QString &partialPath);
    // When the MP4 refused streams of this video job: runs the job again without
    // them, or logs and counts why that cannot help. True when it dealt with the job.
    bool handledStreamRefusal(int count, const QString &partialPath);
    // One note for each stream this video job's MP4 was made without.
    void logStreamsLeftOut(int count);
    // The source's bytes less those of the streams its MP4 was not meant to hold,
    // the time its kept streams span when some were left out, and why the source
    // could not be read to its end, if so. Waits for a scan of the whole source in
    // a local event loop, unless census counted it already.
    KeptSource keptSource(int count, const QString &sourcePath, const FileCensus &census);
    // "ffmpeg: <its last error line>" after a run that exited non-zero, or its last
    // line naming a system error (a full disk) after any run; else empty.
    QString toolFailureReason(const Launcher &launcher, const Job &job, const QString &inputPath) const;
    // False, logged and counted when an earlier run's output under the tool's
    // temporary name is still there after trying to remove it.
    bool removeLeftoverPartial(const QString &fileName, const QString &partialPath);
    // False, logged and counted when the job's source vanished or changed size
    // while it ran; its output is removed.
    bool sourceUnchanged(const Job &job, const QString &sourcePath, const QString &partialPath);
    // False, logged and counted when a segment of the current run is not as it
    // was joined or is still open for writing, or the folder is gone; waits a
    // moment for writes where the system cannot say whether there is a writer.
    // False, and nothing logged, once the run is stopping.
    bool segmentsStillAsJoined();
    // Removes the current run's segments one by one, each checked as segmentsStillAsJoined
    // does, in one step with its removal. At the first that is not as joined, logs and
    // counts why and keeps it and the rest. False when none was removed for that reason,
    // or the run is stopping.
    bool removeSegmentsAsJoined();
    // The warning for a segment that changed, has a writer or is a link (to
    // linkTarget); earlierRemoved when segments before it are gone already.
    QString segmentNotAsJoinedWarning(const QString &name, const QString &change, bool written,
                                      bool earlierRemoved, const QString &linkTarget = QString()) const;
    // False, logged and counted when another window is converting the folder.
    bool lockFolder();
    // False when the folder is gone, unreadable or no longer the one the run
    // started on (a card pulled out leaves an empty mount point); logged and counted once a run.
    bool folderStillReadable();
    // True when the folder went while fileName was converted: its output is
    // removed from the folder wherever it went, and the file's line names that
    // cause, followed by the folder's ERROR, which counts for both.
    bool outputLostWithFolder(const QString &fileName, const QString &partialPath);
    // Starts none of the launcher's queued jobs once the folder is gone.
    void dropJobsIfFolderLost(Launcher &launcher);
    // Waits for the current join worker's thread, then deletes the worker.
    void disposeOfConcatenator();
    // Opens this run's log file; returns the note that says where it is kept, or why it is not.
    QString startRunLog(const QString &folder);
    // The note that the run's log file stops short, once, right after it did; else empty.
    QString runLogCutNote();
    // Ends the run's log file with the verdict, and says so in the log if it stopped short.
    void finishRunLog(const QString &verdict);

    RunQuestions &questions;
    // Declared before what it stops, so it is still there while they go.
    StopGuard stopGuard;
    std::unique_ptr<RunLog> runLog;
    Launcher videoLauncher{&stopGuard};
    Launcher audioLauncher{&stopGuard};
    Concatenate *concatenator = nullptr;
    bool running = false;
    bool fullyAutomatic = false;
    // The folder as it was chosen; it cannot change while a run is under way.
    QString folder;
    // What the folder was at the start: a new folder at the same path is not it.
    FolderIdentity runFolder;
    // Held from the start of a run to its verdict: outputs are placed and discarded through it.
    std::shared_ptr<RunFolder> heldFolder; // shared with a flush that may outlast a stop
    // Held from the start of a run to its verdict, or until it is stopped.
    std::unique_ptr<QLockFile> folderLock;
    const std::function<void(const QString &)> logLine = [this](const QString &line) { updateLog(line); };
    // What a run gathers as it goes; each run starts with a fresh one.
    RunState runState{logLine};

    // The whole-window tests shorten the stall budget and look at the run's state.
    friend class TestDirectoryRun;
    friend class TestJoinedRun;
};
