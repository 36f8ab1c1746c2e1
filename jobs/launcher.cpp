#include "jobs/launcher.h"

#include "jobs/stallbudget.h"
#include "jobs/stopguard.h"

#include <QDebug>
#include <QProcess>
#include <QTimer>

namespace {

constexpr int abortWaitMilliseconds = 5000;

} // namespace

// Marks a stretch in which the process is on the stack, starting or reporting.
// A process aborted meanwhile is disposed of only when the outermost one ends:
// deleting it earlier would return into a freed object.
class Launcher::ProcessUse
{
public:
    explicit ProcessUse(Launcher &launcher)
        : launcher(launcher)
    {
        ++launcher.processUses;
    }

    ~ProcessUse()
    {
        if (--launcher.processUses == 0)
            launcher.releaseAbortedProcess();
    }

    ProcessUse(const ProcessUse &) = delete;
    ProcessUse &operator=(const ProcessUse &) = delete;

private:
    Launcher &launcher;
};

Launcher::Launcher(const StopGuard *stop, QObject *parent)
    : QObject(parent)
    , stallBudget(stallBudgetMilliseconds)
    , stop(stop)
{
    if (stop)
        connect(stop, &StopGuard::stopRequested, this, &Launcher::abort);
}

Launcher::~Launcher()
{
    if (process)
        process->deleteLater();
}

void Launcher::launchJobs(const QList<Job> &jobs)
{
    if (stopping())
        return;
    emit launcherStarted();
    jobIndex = 0;
    jobQueue.append(jobs);
    if (jobs.isEmpty())
        emit launcherEnded();
    else
        startNextJob();
}

bool Launcher::stopping() const
{
    return stop && stop->isStopping();
}

void Launcher::abort()
{
    jobQueue.clear();
    if (!process)
        return;
    // Cut the process loose first, so that its death runs no reaction here.
    process->disconnect(this);
    process->kill();
    process->waitForFinished(abortWaitMilliseconds);
    if (processUses == 0)
        releaseAbortedProcess();
}

void Launcher::dropPendingJobs()
{
    jobQueue.clear();
}

void Launcher::releaseAbortedProcess()
{
    if (!stopping() || !process)
        return;
    // Posted once nothing of the process is left above the event loop, so no
    // nested loop can run the deletion before its report has returned.
    process->deleteLater();
    process = nullptr;
}

void Launcher::setStallBudget(std::function<int(qint64)> budgetMilliseconds)
{
    stallBudget = std::move(budgetMilliseconds);
}

bool Launcher::startNextJob()
{
    // A process that has stopped but is still held is inside its end reaction,
    // whose handlers may hand over a batch: that is not the moment to start.
    if (jobQueue.isEmpty() || process) {
        qDebug() << "Empty queue or running process - >nothing to start";
        return false;
    }

    const Job job = jobQueue.takeFirst();
    const int position = jobIndex;
    qDebug() << "Collecting Process for: " << job.inputFile;

    process = new QProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A tool that stops to ask a question reads an end of input instead of waiting for ever.
    process->setStandardInputFile(QProcess::nullDevice());
    QProcess *const current = process;
    // A start can fail inside start() itself (Qt on Windows) or later, from the
    // event loop. Either way the failure is reported later, once nothing of the
    // process is on the stack: a handler may open a box whose nested loop deletes
    // it. The tool's trouble comes first, then the job's end, on every platform.
    connect(current, &QProcess::errorOccurred, this, [this, current](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && current->state() == QProcess::NotRunning)
            endUnstartedJob(current);
    });
    connect(current, &QProcess::stateChanged, this,
            [this, current, hasRun = false](QProcess::ProcessState state) mutable {
                const ProcessUse use(*this);
                if (state == QProcess::Running)
                    hasRun = true;
                else if (state == QProcess::NotRunning && hasRun)
                    endJob();
                else if (state == QProcess::NotRunning)
                    endUnstartedJob(current);
            });

    // Every job, an input of no size too (a pipe): nothing runs for ever.
    auto *const watchdog = new QTimer(current);
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, this, [this, current, inputFile = job.inputFile] {
        const ProcessUse use(*this);
        killStalled(current, inputFile);
    });
    watchdog->start(stallBudget(qMax<qint64>(0, job.inputSize)));

    qDebug() << "Starting Process" << job.program << "with arguments" << job.arguments;
    {
        const ProcessUse use(*this);
        current->start(job.program, job.arguments, QIODevice::ReadWrite);
    }
    // The handlers may run the event loop, and with it this job's end; no
    // member may be touched from here on.
    emit jobStarted(position);
    return true;
}

void Launcher::continueBatch()
{
    if (!startNextJob())
        emit launcherEnded();
}

void Launcher::endUnstartedJob(QProcess *unstarted)
{
    // Both the state change and the error may tell of the same failed start.
    if (unstartedEndPending)
        return;
    unstartedEndPending = true;
    QMetaObject::invokeMethod(this, [this, unstarted] {
        unstartedEndPending = false;
        if (stopping() || process != unstarted)
            return;
        if (unstarted->error() == QProcess::FailedToStart)
            emit jobFailedToStart(unstarted->program());
        // The tool-missing box holds the batch: the job ends once it is answered.
        if (stopping() || process != unstarted)
            return;
        const ProcessUse use(*this);
        endJob();
    }, Qt::QueuedConnection);
}

void Launcher::endJob()
{
    qDebug() << "Process" << process->program() << "with arguments" << process->arguments() << "done";
    qDebug() << "Exit code is:" << process->exitCode();
    qDebug().noquote() << "Returned data:" << keepEndedResult();
    qDebug() << "--------------------------------------";
    emit jobEnded(jobIndex);
    if (stopping())
        return;
    ++jobIndex;
    process->deleteLater();
    process = nullptr;
    continueBatch();
}

void Launcher::killStalled(QProcess *stalled, const QString &inputFile)
{
    // The timer dies with its process, which is deleted only later; abort()
    // may have given up waiting for the kill.
    if (stopping() || stalled->state() == QProcess::NotRunning)
        return;
    qDebug() << "Process stalled, killing:" << stalled->program();
    emit jobTimedOut(inputFile);
    stalled->kill();
}

QString Launcher::keepEndedResult()
{
    endedOutput = QString::fromLocal8Bit(process->readAll());
    endedNonZero = process->exitStatus() == QProcess::NormalExit && process->exitCode() != 0;
    return endedOutput;
}

bool Launcher::runAgain(const Job &job)
{
    // Between a job's end and the next start the ended process is still held.
    if (stopping() || !process || process->state() != QProcess::NotRunning)
        return false;
    jobQueue.prepend(job);
    // endJob steps past the ended position once its jobEnded handlers return.
    --jobIndex;
    return true;
}
