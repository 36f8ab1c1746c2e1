#include "jobs/launcher.h"

#include "jobs/stallbudget.h"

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

Launcher::Launcher(QObject *parent)
    : QObject(parent)
    , stallBudget(stallBudgetMilliseconds)
{
}

Launcher::~Launcher()
{
    if (process)
        process->deleteLater();
}

void Launcher::launchJobs(const QList<Job> &jobs)
{
    if (stopped)
        return;
    emit launcherStarted();
    jobIndex = 0;
    jobQueue.append(jobs);
    if (jobs.isEmpty())
        emit launcherEnded();
    else
        startNextJob();
}

void Launcher::abort()
{
    stopped = true;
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
    if (!stopped || !process)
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
    if (jobQueue.isEmpty() || process || nextStartQueued) {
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
    connect(current, &QProcess::errorOccurred, this, [this, current](QProcess::ProcessError error) {
        const ProcessUse use(*this);
        if (error != QProcess::FailedToStart)
            return;
        emit jobFailedToStart(current->program());
        // Some refusals come from inside start() without any change of state,
        // so no end would follow for this job.
        if (process == current && current->state() == QProcess::NotRunning)
            endJob(true);
    });
    connect(current, &QProcess::stateChanged, this,
            [this, hasRun = false](QProcess::ProcessState state) mutable {
                const ProcessUse use(*this);
                if (state == QProcess::Running)
                    hasRun = true;
                else if (state == QProcess::NotRunning)
                    endJob(!hasRun);
            });

    if (job.inputSize > 0) {
        auto *const watchdog = new QTimer(current);
        watchdog->setSingleShot(true);
        connect(watchdog, &QTimer::timeout, this, [this, current, inputFile = job.inputFile] {
            const ProcessUse use(*this);
            killStalled(current, inputFile);
        });
        watchdog->start(stallBudget(job.inputSize));
    }

    qDebug() << "Starting Process" << job.program << "with arguments" << job.arguments;
    const ProcessUse use(*this);
    current->start(job.program, job.arguments, QIODevice::ReadWrite);
    // Where a failed start is reported inside start(), this job has already
    // ended by now; no member may be touched from here on.
    emit jobStarted(position);
    return true;
}

void Launcher::continueBatch()
{
    if (!startNextJob())
        emit launcherEnded();
}

void Launcher::endJob(bool failedToStart)
{
    qDebug() << "Process" << process->program() << "with arguments" << process->arguments() << "done";
    qDebug() << "Exit code is:" << process->exitCode();
    qDebug().noquote() << "Returned data:" << keepEndedResult();
    qDebug() << "--------------------------------------";
    emit jobEnded(jobIndex);
    if (stopped)
        return;
    ++jobIndex;
    process->deleteLater();
    process = nullptr;

    if (!failedToStart) {
        continueBatch();
        return;
    }
    // Some platforms report a failed start inside start() itself; starting the
    // next job from there would nest one level deeper for every job that fails.
    nextStartQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        nextStartQueued = false;
        if (!stopped)
            continueBatch();
    }, Qt::QueuedConnection);
}

void Launcher::killStalled(QProcess *stalled, const QString &inputFile)
{
    // The timer dies with its process, which is deleted only later; abort()
    // may have given up waiting for the kill.
    if (stopped || stalled->state() == QProcess::NotRunning)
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
    if (stopped || !process || process->state() != QProcess::NotRunning)
        return false;
    jobQueue.prepend(job);
    // endJob steps past the ended position once its jobEnded handlers return.
    --jobIndex;
    return true;
}
