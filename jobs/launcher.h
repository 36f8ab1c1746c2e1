#pragma once

#include "jobs/job.h"

#include <QList>
#include <QObject>

#include <functional>

class QProcess;
class StopGuard;

// Runs queued external programs one at a time and reports each job's start
// and end by its position in the batch it came from.
class Launcher : public QObject
{
    Q_OBJECT

public:
    // Once stop is stopping, the launcher stops for good: it drops the pending
    // jobs, kills the running one and waits for it; no signal is emitted from
    // then on and later batches are ignored. Without stop it never stops.
    explicit Launcher(const StopGuard *stop = nullptr, QObject *parent = nullptr);
    ~Launcher() override;

    void launchJobs(const QList<Job> &jobs);

    // Starts none of the jobs still queued; the running one ends as usual and the
    // batch ends with it. For a jobEnded handler whose later jobs cannot succeed.
    void dropPendingJobs();

    // Maps an input size to the watchdog interval in milliseconds, so that
    // tests need not wait a quarter of an hour.
    void setStallBudget(std::function<int(qint64)> budgetMilliseconds);

    // What the job that just ended wrote (standard error merged in) and how it
    // exited; meant for the handlers of jobEnded, valid until the next job ends.
    const QString &endedJobOutput() const { return endedOutput; }
    // True only for a normal exit with a code other than 0.
    bool endedJobExitedNonZero() const { return endedNonZero; }

    // From a jobEnded handler only: runs job next, under the same position, so
    // that the owner sees jobStarted and jobEnded for that position once more.
    // False when there is no ended job to repeat or the launcher has stopped.
    bool runAgain(const Job &job);

signals:
    void launcherStarted();
    void jobStarted(int);
    void jobEnded(int);
    void launcherEnded();
    void jobTimedOut(QString inputFile);
    void jobFailedToStart(QString program);

private:
    class ProcessUse;

    bool stopping() const;
    void abort();
    bool startNextJob();
    void continueBatch();
    // Ends, from the event loop, a job whose process never ran.
    void endUnstartedJob(QProcess *unstarted);
    void endJob();
    void killStalled(QProcess *stalled, const QString &inputFile);
    QString keepEndedResult();
    void releaseAbortedProcess();

    QList<Job> jobQueue;
    QProcess *process = nullptr;
    int jobIndex = 0;
    std::function<int(qint64)> stallBudget;
    const StopGuard *const stop;
    bool unstartedEndPending = false;
    QString endedOutput;
    bool endedNonZero = false;
    // Calls into the process and its reports that are on the stack right now.
    int processUses = 0;
};
