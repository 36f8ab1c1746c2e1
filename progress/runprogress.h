#pragma once

#include "jobs/job.h"
#include "progress/progressmodel.h"
#include "progress/statusprogress.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class DirectoryRun;
class ProgressPresenter;
struct SplitRun;

// Follows a directory run by its bytes: the segments still to join, then the
// sources still to convert, then the raw audio. The file being written is
// measured by its growing output, looked at on a timer; no process is asked.
class RunProgress : public QObject
{
    Q_OBJECT

public:
    // presenter must outlive the progress.
    explicit RunProgress(ProgressPresenter &presenter, QObject *parent = nullptr);
    ~RunProgress() override;

    // Follows each step of run from now on.
    void follow(const DirectoryRun *run);

    // folderPrefix ends in "/"; runs are the split runs about to be joined.
    void runStarted(const QString &folderPrefix, const QList<SplitRun> &runs);
    // remaining: the runs still waiting after this one.
    void joinStarted(const SplitRun &run, int remaining);
    // The batch of a conversion stage; either may be left out when it has nothing to do.
    void videoConversionsQueued(const QList<Job> &jobs);
    void audioConversionsQueued(const QList<Job> &jobs);
    void conversionStarted(int position);
    void runEnded(bool failed);

private:
    enum Stage { Joining = 0, Video = 1, Audio = 2 };

    void enterStage(Stage next);
    void conversionsQueued(Stage conversionStage, const QList<Job> &jobs, const QString &extension);
    void refresh();

    ProgressPresenter &presenter;
    StatusProgress status;
    QTimer poll;
    QElapsedTimer elapsed;
    QString prefix;
    QList<StageBytes> stages;
    Stage stage = Joining;
    QList<qint64> runBytes;
    QList<Job> stageJobs;
    QString stageExtension;
    // The item being worked on: its bytes before it in its stage, its own, and where its output grows.
    StatusProgress::Item item;
    qint64 itemBase = 0;
    qint64 itemBytes = 0;
    QString growingPath;
};
