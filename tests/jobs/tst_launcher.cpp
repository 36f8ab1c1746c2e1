#include "jobs/launcher.h"
#include "jobs/stallbudget.h"
#include "jobs/stopguard.h"
#include "support/processes.h"
#include "support/standintools.h"

#include <QFile>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>

namespace {

// Comes back word for word in jobFailedToStart, so expected lists are built from it.
const QString missingProgram = QStringLiteral("/nonexistent/velmor-tool");
// Tells debug lines from signal entries in the shared list; no entry made by record() begins with
// it.
const QString tracePrefix = QStringLiteral("trace: ");
// Compared whole with the launcher's debug line, so the odd arrow belongs to it.
const QString nothingToStart = QStringLiteral("Empty queue or running process - >nothing to start");

// The launcher's signals and trace lines, in the order they happened.
QStringList *journal = nullptr;
// The handler that init() replaced. Messages other than debug go on to it, which keeps QTest's own
// treatment of warnings, such as ignoreMessage(), at work.
QtMessageHandler previousHandler = nullptr;

// Debug text goes to the journal under the prefix and other types pass through. With a null
// journal, debug text passes through as well.
void journalMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtDebugMsg && journal)
        journal->append(tracePrefix + text);
    else
        previousHandler(type, context, text);
}

// Keeps the signals in order and drops the debug lines, so a test of order does not depend on the
// wording of the trace.
QStringList signalsIn(const QStringList &entries)
{
    QStringList result;
    for (const QString &entry : entries) {
        if (!entry.startsWith(tracePrefix))
            result.append(entry);
    }
    return result;
}

// Takes the prefix off again: "trace: Exit code is: 3" comes back as "Exit code is: 3".
QStringList tracesIn(const QStringList &entries)
{
    QStringList result;
    for (const QString &entry : entries) {
        if (entry.startsWith(tracePrefix))
            result.append(entry.mid(tracePrefix.size()));
    }
    return result;
}

Job toolJob(const QString &script, const QString &inputFile, qint64 inputSize = 0)
{
    return Job{standInProgram(), QStringList{QStringLiteral("-script"), script}, inputFile, inputSize};
}

// How the trace shows the stand-in with this script.
QString tracedCall(const QString &tracedScript)
{
    // Both texts go into one arg() call, which replaces them in a single pass, so a "%2" inside
    // the program's path is not taken for a placeholder. The script must come in as the trace
    // prints it, with a newline written as backslash and n.
    return QStringLiteral(R"("%1" with arguments ("-script", "%2"))").arg(standInProgram(), tracedScript);
}

// Gives 0 while the file is missing, empty or not a number, so a caller can poll until the result
// is positive.
qint64 readPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

// Waits in a local loop, inside which a question's own loop stops the run.
void stopInProbeQuestion(StopGuard &stop)
{
    // Two loops end up on the stack. After 20 ms the question opens inside the probe, and its zero
    // timer stops the run and then quits the question. The probe goes on until 300 ms, so for
    // about 280 ms events are still processed after the stop and before the calling handler
    // returns.
    QEventLoop probe;
    QTimer::singleShot(20, &probe, [&stop] {
        QEventLoop question;
        QTimer::singleShot(0, &question, [&] {
            stop.stop();
            question.quit();
        });
        question.exec();
    });
    QTimer::singleShot(300, &probe, &QEventLoop::quit);
    probe.exec();
}

} // namespace

// One temporary folder serves all tests, so a test that looks for a marker, log or pid file first
// removes what an earlier row may have left. The list of entries, by contrast, starts empty for
// each test and data row.
class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stallBudget_data();
    void stallBudget();
    void emptyBatch();
    void runsJobsOneAtATime_data();
    void runsJobsOneAtATime();
    void jobTrace_data();
    void jobTrace();
    void programThatCannotStart_data();
    void programThatCannotStart();
    void batchHandedOverWhileBusy_data();
    void batchHandedOverWhileBusy();
    void watchdog_data();
    void watchdog();
    void lateWatchdogDoesNothing();
    void abortKillsRunningJob();
    void abortFromHandler_data();
    void abortFromHandler();
    void runAgainUnderTheSamePosition();
    void dropPendingJobsFromHandler_data();
    void dropPendingJobsFromHandler();
    void standardInputIsClosed();

private:
    // afterEach runs after every signal has been written down.
    void record(Launcher &launcher, const std::function<void(const QString &)> &afterEach = {});

    QTemporaryDir workDir;
    // Written by record() and, through the global journal pointer, by the message handler.
    QStringList entries;
};

void TestLauncher::initTestCase()
{
    QVERIFY(workDir.isValid());
    // Created without execute permission and without the content of a program, so starting it has
    // to fail although the path exists. A row of programThatCannotStart_data() uses it.
    QFile notExecutable(workDir.filePath(QStringLiteral("not-a-program")));
    QVERIFY(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.write("exit 0\n");
}

// QTest calls this before each test function and each of its data rows. The replaced handler has
// to be put back before this runs again: otherwise journalMessage would become its own
// previousHandler and call itself without end at the first warning.
void TestLauncher::init()
{
    entries.clear();
    journal = &entries;
    previousHandler = qInstallMessageHandler(journalMessage);
}

// QTest calls this after a failed test too, so a comparison that returns early does not leave the
// handler installed for the next row.
void TestLauncher::cleanup()
{
    qInstallMessageHandler(previousHandler);
    journal = nullptr;
}

void TestLauncher::record(Launcher &launcher, const std::function<void(const QString &)> &afterEach)
{
    // The callback is copied because the connections outlive this call; what it captures by
    // reference must live as long as the launcher can send signals. It runs inside the emission,
    // so a callback that calls the launcher does so while the launcher is still in the middle of
    // its report.
    const auto add = [this, afterEach](const QString &entry) {
        entries.append(entry);
        if (afterEach)
            afterEach(entry);
    };
    // Qt calls handlers in the order they were connected, so one that a test connects after
    // record() finds the entry already in the list.
    connect(&launcher, &Launcher::launcherStarted, this, [add] { add(QStringLiteral("launcherStarted")); });
    connect(&launcher, &Launcher::jobStarted, this,
            [add](int position) { add(QStringLiteral("jobStarted %1").arg(position)); });
    connect(&launcher, &Launcher::jobEnded, this,
            [add](int position) { add(QStringLiteral("jobEnded %1").arg(position)); });
    connect(&launcher, &Launcher::launcherEnded, this, [add] { add(QStringLiteral("launcherEnded")); });
    connect(&launcher, &Launcher::jobTimedOut, this,
            [add](const QString &inputFile) { add(QStringLiteral("jobTimedOut ") + inputFile); });
    connect(&launcher, &Launcher::jobFailedToStart, this,
            [add](const QString &program) { add(QStringLiteral("jobFailedToStart ") + program); });
}

void TestLauncher::stallBudget_data()
{
    QTest::addColumn<qint64>("inputSize");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("milliseconds");

    // The rows pin a base of 900 seconds plus one for each whole 5 MiB (5242880 bytes). One byte
    // less adds nothing, and 1 GiB is 204.8 such steps, of which 204 count, giving 1104.
    QTest::newRow("1 byte") << qint64(1) << qint64(900) << 900000;
    QTest::newRow("1 byte short of 5 MiB") << qint64(5242879) << qint64(900) << 900000;
    QTest::newRow("5 MiB") << qint64(5242880) << qint64(901) << 901000;
    QTest::newRow("10 MiB") << qint64(10485760) << qint64(902) << 902000;
    QTest::newRow("1 GiB") << qint64(1073741824) << qint64(1104) << 1104000;
    QTest::newRow("4 GiB") << qint64(4294967296) << qint64(1719) << 1719000;
    // The largest qint64 holds 1759218604441 whole steps, and 900 more give the seconds expected
    // here. In milliseconds that is far above an int, so the result must stop at the largest int
    // and not wrap round to a negative interval.
    QTest::newRow("beyond what a timer holds")
        << std::numeric_limits<qint64>::max() << qint64(1759218605341) << std::numeric_limits<int>::max();
}

void TestLauncher::stallBudget()
{
    QFETCH(qint64, inputSize);
    QFETCH(qint64, seconds);
    QFETCH(int, milliseconds);

    QCOMPARE(stallBudgetSeconds(inputSize), seconds);
    QCOMPARE(stallBudgetMilliseconds(inputSize), milliseconds);
}

void TestLauncher::emptyBatch()
{
    Launcher launcher;
    record(launcher);

    // Nothing here runs an event loop, so both signals must have come before launchJobs() returns.
    // The list is compared unfiltered, which means that an empty batch writes no debug line
    // either.
    launcher.launchJobs({});

    QCOMPARE(entries, QStringList({"launcherStarted", "launcherEnded"}));
}

void TestLauncher::runsJobsOneAtATime_data()
{
    QTest::addColumn<bool>("handlerWaitsForEnd");

    QTest::newRow("plain") << false;
    // The window's log call processes events, so a job's end and the next
    // start can run inside the handler of its own jobStarted.
    QTest::newRow("jobStarted handler processes events until the job ends") << true;
}

void TestLauncher::runsJobsOneAtATime()
{
    QFETCH(bool, handlerWaitsForEnd);

    const QString log = workDir.filePath(QStringLiteral("order.log"));
    QFile::remove(log);
    QList<Job> jobs;
    // Each job writes a line before and after a pause of 0.1 s, so two jobs running at once would
    // mix their lines in the log. Chained arg() calls fill the lowest number left: i takes both
    // "%1", then the path takes both "%2".
    for (int i = 0; i < 3; ++i)
        jobs << toolJob(QStringLiteral("append-line begin %1 >> %2\nsleep 0.1\nappend-line end %1 >> %2").arg(i).arg(log),
                        QStringLiteral("in%1.ts").arg(i));

    Launcher launcher;
    record(launcher);
    if (handlerWaitsForEnd) {
        // Not QTRY: QTest::qWait flushes deferred deletions at this level, which
        // would delete the previous job's process inside its own state change.
        connect(&launcher, &Launcher::jobStarted, this, [this, &launcher](int position) {
            // The journal is looked at before each wait, since the end may already be in it. The
            // wait runs a nested event loop in which the next job can start and bring up this
            // handler once more on top of itself. A failed QVERIFY leaves only the lambda.
            QSignalSpy jobEnded(&launcher, &Launcher::jobEnded);
            while (!entries.contains(QStringLiteral("jobEnded %1").arg(position)))
                QVERIFY(jobEnded.wait());
        });
    }
    QSignalSpy ended(&launcher, &Launcher::launcherEnded);

    launcher.launchJobs(jobs);

    // In the nested row the end can come before this line is reached. The count still sees it,
    // where wait() would look for one more signal.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    QCOMPARE(signalsIn(entries),
             QStringList({"launcherStarted", "jobStarted 0", "jobEnded 0", "jobStarted 1", "jobEnded 1",
                          "jobStarted 2", "jobEnded 2", "launcherEnded"}));
    // The launcher reports that nothing is left to start directly before it signals its end, with
    // no other entry between them.
    QCOMPARE(entries.at(entries.indexOf("launcherEnded") - 1), tracePrefix + nothingToStart);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("begin 0\nend 0\nbegin 1\nend 1\nbegin 2\nend 2\n"));
}

void TestLauncher::jobTrace_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("call"); // program and arguments as the trace shows them
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("returnedData");

    // The tool's text is passed on as it came: on Windows its lines end in CR LF.
#ifdef Q_OS_WIN
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    QTest::newRow("standard output")
        << standInProgram() << QStringList({"-script", "stdout out"}) << tracedCall("stdout out") << 0 << "out" + lineEnd;
    // The script holds a real newline, but the expected call holds backslash and n, because the
    // trace quotes its arguments.
    QTest::newRow("standard error only, non-zero exit")
        << standInProgram() << QStringList({"-script", "stderr err\nexit 3"}) << tracedCall(R"(stderr err\nexit 3)") << 3
        << "err" + lineEnd;
    // The lines must come back in the order they were written, which two channels read one after
    // the other would not give: "two" would land before or after both of the others.
    QTest::newRow("both channels merged, several lines")
        << standInProgram() << QStringList({"-script", "stdout one\nstderr two\nstdout three"})
        << tracedCall(R"(stdout one\nstderr two\nstdout three)") << 0
        << "one" + lineEnd + "two" + lineEnd + "three" + lineEnd;
}

void TestLauncher::jobTrace()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, call);
    QFETCH(int, exitCode);
    QFETCH(QString, returnedData);

    Launcher launcher;
    record(launcher);
    QSignalSpy ended(&launcher, &Launcher::launcherEnded);

    launcher.launchJobs({Job{program, arguments, QStringLiteral("in.ts"), 0}});

    QVERIFY(ended.wait());
    // The whole list is compared, so an additional debug line fails as surely as a missing one.
    // The tool's own line end stays on the returned data, and a rule of 38 dashes closes each job.
    QCOMPARE(tracesIn(entries), QStringList({
                                    R"(Collecting Process for:  "in.ts")",
                                    "Starting Process " + call,
                                    "Process " + call + " done",
                                    "Exit code is: " + QString::number(exitCode),
                                    "Returned data: " + returnedData,
                                    QString(38, QLatin1Char('-')),
                                    nothingToStart,
                                }));
}

void TestLauncher::programThatCannotStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("refusedInsideStart"); // without any change of state

    QTest::newRow("absolute path that does not exist") << missingProgram << false;
    QTest::newRow("bare name not on the search path") << "velmor-tool-that-is-nowhere" << false;
    QTest::newRow("file that is not executable") << workDir.filePath(QStringLiteral("not-a-program")) << false;
    // This row fails without the change of state that the others bring, so a launcher that moved
    // on only at such changes would stand still here.
    QTest::newRow("no program at all") << "" << true;
}

void TestLauncher::programThatCannotStart()
{
    QFETCH(QString, program);
    QFETCH(bool, refusedInsideStart);

    Launcher launcher;
    record(launcher);
    QSignalSpy ended(&launcher, &Launcher::launcherEnded);

    QList<Job> jobs;
    for (int i = 0; i < 3; ++i) {
        // Three failures in a row show that one failed start neither ends the batch nor swallows
        // the next job. The warning is announced once for each job, since ignoreMessage() covers a
        // single message, and an announced message that never comes fails the test.
        jobs << Job{program, {}, QStringLiteral("in%1.ts").arg(i), 1024};
        // A process refused before it was opened has no output to read.
        if (refusedInsideStart)
            QTest::ignoreMessage(QtWarningMsg, "QIODevice::read (QProcess): device not open");
    }
    launcher.launchJobs(jobs);

    // wait() asks for a signal from here on, so launcherEnded must not come inside launchJobs(),
    // even when the start is refused on the spot.
    QVERIFY(ended.wait());
    // However the platform reports it, a failed start comes after the job's start
    // and before its end, and the next job starts only after that end.
    QStringList expected{"launcherStarted"};
    for (int i = 0; i < 3; ++i)
        expected << "jobStarted " + QString::number(i) << "jobFailedToStart " + program
                 << "jobEnded " + QString::number(i);
    expected << "launcherEnded";
    QCOMPARE(signalsIn(entries), expected);
    // A second end would mean that a failure had moved the queue on twice, for instance once as an
    // error and once as an exit.
    QVERIFY(!ended.wait(300));
}

void TestLauncher::batchHandedOverWhileBusy_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("handOverOn");
    QTest::addColumn<QStringList>("expected");

    // The index is reset by the handover and moved on by the end of the job
    // that was busy, so positions hold only for batches given to an idle launcher.
    QTest::newRow("job running") << standInProgram() << QStringList({"-script", "sleep 0.2"}) << "jobStarted 0"
                                 << QStringList({"launcherStarted", "jobStarted 0", "launcherStarted", "jobEnded 0",
                                                 "jobStarted 1", "jobEnded 1", "jobStarted 2", "jobEnded 2",
                                                 "launcherEnded"});
    // Here jobEnded 0 is already out when the new batch resets the index to 0. The step after the
    // handler still adds one, so the two new jobs run as 1 and 2, not as 0 and 1.
    QTest::newRow("job ending") << standInProgram() << QStringList({"-script", "exit 0"}) << "jobEnded 0"
                                << QStringList({"launcherStarted", "jobStarted 0", "jobEnded 0", "launcherStarted",
                                                "jobStarted 1", "jobEnded 1", "jobStarted 2", "jobEnded 2",
                                                "launcherEnded"});
    // The handover falls between the failure and the end of the same job. The new batch has to
    // wait for jobEnded 0 although no process is running.
    QTest::newRow("failed start being reported")
        << missingProgram << QStringList() << "jobFailedToStart " + missingProgram
        << QStringList({"launcherStarted", "jobStarted 0", "jobFailedToStart " + missingProgram, "launcherStarted",
                        "jobEnded 0", "jobStarted 1", "jobEnded 1", "jobStarted 2", "jobEnded 2",
                        "launcherEnded"});
}

void TestLauncher::batchHandedOverWhileBusy()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, handOverOn);
    QFETCH(QStringList, expected);

    const QList<Job> secondBatch{toolJob(QStringLiteral("exit 0"), QStringLiteral("b0.ts")),
                                 toolJob(QStringLiteral("exit 0"), QStringLiteral("b1.ts"))};
    Launcher launcher;
    bool handedOver = false;
    record(launcher, [&](const QString &entry) {
        // launchJobs() makes new entries and so calls this handler again from within. The flag is
        // set before the call, so the same entry coming up again cannot hand the batch over twice.
        if (entry == handOverOn && !handedOver) {
            handedOver = true;
            launcher.launchJobs(secondBatch);
        }
    });

    launcher.launchJobs({Job{program, arguments, QStringLiteral("a0.ts"), 0}});

    // Three processes one after another; under Wine each takes its time to start.
    QTRY_COMPARE_WITH_TIMEOUT(signalsIn(entries), expected, 30000);
}

void TestLauncher::watchdog_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("inputSize");
    QTest::addColumn<int>("budgetMs");
    QTest::addColumn<bool>("timesOut");

    // The script sleeps 30 s against a budget of 100 ms, and the test waits at most 10 s, so only
    // a kill can bring the job to its end in time.
    QTest::newRow("10 MiB input, stalled") << "sleep 30" << qint64(10485760) << 100 << true;
    // Long enough for a quick tool to start and end under Wine.
    QTest::newRow("10 MiB input, in time") << "exit 0" << qint64(10485760) << 30000 << false;
    // A pipe has no size, and would otherwise be read for ever.
    QTest::newRow("no size, stalled") << "sleep 30" << qint64(0) << 100 << true;
    // Reaches the budget function as 0, so a budget function need not deal with sizes below zero.
    QTest::newRow("negative size, stalled") << "sleep 30" << qint64(-1) << 100 << true;
}

void TestLauncher::watchdog()
{
    QFETCH(QString, script);
    QFETCH(qint64, inputSize);
    QFETCH(int, budgetMs);
    QFETCH(bool, timesOut);

    // The next job's size asks for a budget it keeps well within.
    constexpr qint64 nextSize = qint64(1) << 30;
    Launcher launcher;
    QList<qint64> budgetAskedFor;
    launcher.setStallBudget([&budgetAskedFor, budgetMs](qint64 size) {
        // The list is compared as a whole later, so the budget must be asked for once per job and
        // in job order. For a first size of -1 it has to read 0, 1073741824.
        budgetAskedFor << size;
        return size == nextSize ? 30000 : budgetMs;
    });
    record(launcher);
    QSignalSpy ended(&launcher, &Launcher::launcherEnded);

    launcher.launchJobs({toolJob(script, QStringLiteral("stuck.ts"), inputSize),
                         toolJob(QStringLiteral("exit 0"), QStringLiteral("next.ts"), nextSize)});

    QVERIFY(ended.wait(10000));
    QStringList expected{"launcherStarted", "jobStarted 0"};
    if (timesOut)
        expected << "jobTimedOut stuck.ts";
    expected << "jobEnded 0" << "jobStarted 1" << "jobEnded 1" << "launcherEnded";
    QCOMPARE(signalsIn(entries), expected);
    QCOMPARE(budgetAskedFor, (QList<qint64>{qMax<qint64>(0, inputSize), nextSize}));
    if (timesOut) {
        // The debug line stands directly before jobTimedOut, so it is on record before any handler
        // of that signal can act.
        QCOMPARE(entries.at(entries.indexOf("jobTimedOut stuck.ts") - 1),
                 tracePrefix + QStringLiteral(R"(Process stalled, killing: "%1")").arg(standInProgram()));
    }
}

void TestLauncher::lateWatchdogDoesNothing()
{
    // Long enough for a quick job to end well within it, also under Wine.
    constexpr int budget = 3000;
    Launcher launcher;
    launcher.setStallBudget([](qint64) { return budget; });
    record(launcher);
    // Holds the end of the first job until its watchdog is overdue, so that the
    // timer fires while the stopped process still exists.
    connect(&launcher, &Launcher::jobEnded, this, [](int position) {
        if (position != 0)
            return;
        QTimer overdue;
        overdue.setSingleShot(true);
        QSignalSpy passed(&overdue, &QTimer::timeout);
        // The watchdog is due 3000 ms after the job's start and this wait lasts 6000 ms, so the
        // timer has run out before the handler returns. The limit of 12000 ms only catches a timer
        // that never fires.
        overdue.start(2 * budget);
        QVERIFY(passed.wait(4 * budget));
    });
    QSignalSpy ended(&launcher, &Launcher::launcherEnded);

    launcher.launchJobs({toolJob(QStringLiteral("exit 0"), QStringLiteral("quick.ts"), 1),
                         toolJob(QStringLiteral("exit 0"), QStringLiteral("next.ts"))});

    QVERIFY(ended.wait(30000));
    QCOMPARE(signalsIn(entries), QStringList({"launcherStarted", "jobStarted 0", "jobEnded 0", "jobStarted 1",
                                              "jobEnded 1", "launcherEnded"}));
    // The signals alone would not show a watchdog that wrote its line and tried to kill but sent
    // nothing.
    for (const QString &trace : tracesIn(entries))
        QVERIFY2(!trace.startsWith("Process stalled"), qPrintable(trace));
}

void TestLauncher::abortKillsRunningJob()
{
    const QString pidFile = workDir.filePath(QStringLiteral("sleeper.pid"));
    const QString marker = workDir.filePath(QStringLiteral("later-job-ran"));
    QFile::remove(pidFile);
    QFile::remove(marker);
    const Job markerJob = toolJob(QStringLiteral("touch ") + marker, QStringLiteral("later.ts"));

    StopGuard stop;
    // The guard is declared before the launcher and so destroyed after it, which keeps the pointer
    // handed over here valid for the launcher's whole life.
    Launcher launcher(&stop);
    record(launcher);
    QSignalSpy started(&launcher, &Launcher::jobStarted);
    launcher.launchJobs({toolJob(QStringLiteral("append-pid %1\nsleep 30").arg(pidFile), QStringLiteral("long.ts")),
                         markerJob});
    qint64 pid = 0;
    // A pid in the file proves that the tool itself is running its script, which jobStarted alone
    // would not. The stop below therefore meets a live process.
    QTRY_VERIFY((pid = readPid(pidFile)) > 0);
    QVERIFY(processAlive(pid));

    stop.stop();

    // No event loop runs between the stop and this check, so the process must be gone by the time
    // stop() returns.
    QVERIFY(!processAlive(pid)); // on Linux not even a zombie: it has been waited for
    // A stopped launcher ignores a new batch as well. Neither this job nor the one still waiting
    // may start, and the list below allows no second launcherStarted and no end for the killed
    // job.
    launcher.launchJobs({markerJob});
    QVERIFY(!started.wait(300));
    QCOMPARE(signalsIn(entries), QStringList({"launcherStarted", "jobStarted 0"}));
    QVERIFY(!QFile::exists(marker));
}

void TestLauncher::abortFromHandler_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qint64>("inputSize");
    QTest::addColumn<QStringList>("expected"); // the last one stops the run
    QTest::addColumn<bool>("inNestedLoop");

    const QStringList sleeper{"-script", "sleep 30"};
    const QStringList quick{"-script", "exit 0"};
    QTest::newRow("jobStarted") << standInProgram() << sleeper << qint64(0)
                                << QStringList({"launcherStarted", "jobStarted 0"}) << false;
    QTest::newRow("jobEnded") << standInProgram() << quick << qint64(0)
                              << QStringList({"launcherStarted", "jobStarted 0", "jobEnded 0"}) << false;
    // There is no process to kill in this row. The stop has to hold back jobEnded, which would
    // otherwise follow the failure.
    QTest::newRow("jobFailedToStart, before its job's end")
        << missingProgram << QStringList() << qint64(0)
        << QStringList({"launcherStarted", "jobStarted 0", "jobFailedToStart " + missingProgram}) << false;
    // Any size above 0 selects the 100 ms budget in the test, and that is what makes this sleeper
    // time out.
    QTest::newRow("jobTimedOut") << standInProgram() << sleeper << qint64(1)
                                 << QStringList({"launcherStarted", "jobStarted 0", "jobTimedOut first.ts"}) << false;
    QTest::newRow("jobEnded, in a nested loop")
        << standInProgram() << quick << qint64(0)
        << QStringList({"launcherStarted", "jobStarted 0", "jobEnded 0"}) << true;
    QTest::newRow("jobTimedOut, in a nested loop")
        << standInProgram() << sleeper << qint64(1)
        << QStringList({"launcherStarted", "jobStarted 0", "jobTimedOut first.ts"}) << true;
    QTest::newRow("jobStarted, in a nested loop")
        << standInProgram() << sleeper << qint64(0) << QStringList({"launcherStarted", "jobStarted 0"}) << true;
}

// In a nested loop the handler waits in a local event loop, as the MP4 probe does,
// inside which a modal question stops the run: the loop goes on running posted
// events while the process's own report is still on the stack below it.
void TestLauncher::abortFromHandler()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(qint64, inputSize);
    QFETCH(QStringList, expected);
    QFETCH(bool, inNestedLoop);

    const QString marker = workDir.filePath(QStringLiteral("second-job-ran"));
    QFile::remove(marker);

    StopGuard stop;
    Launcher launcher(&stop);
    // Only the rows that stop at a timeout give their job a size; the others' quick
    // job must end first, however slowly the system starts it.
    launcher.setStallBudget([](qint64 size) { return size > 0 ? 100 : 60000; });
    bool returned = false;
    record(launcher, [&](const QString &entry) {
        // The stop comes from inside the signal named last, so the launcher's own code is still on
        // the stack and has to notice the stop once the handler returns.
        if (entry != expected.last())
            return;
        if (inNestedLoop)
            stopInProbeQuestion(stop);
        else
            stop.stop();
        // Set after the stop has come back, so waiting for it also shows that the nested loops
        // unwound into this handler.
        returned = true;
    });
    QSignalSpy ended(&launcher, &Launcher::launcherEnded);

    launcher.launchJobs({Job{program, arguments, QStringLiteral("first.ts"), inputSize},
                         toolJob(QStringLiteral("touch ") + marker, QStringLiteral("second.ts"))});

    QTRY_VERIFY(returned);
    QCOMPARE(signalsIn(entries), expected);
    // Whatever was put off until the report unwound runs meanwhile, too.
    QVERIFY(!ended.wait(300));
    QCOMPARE(signalsIn(entries), expected);
    QVERIFY(!QFile::exists(marker));
}

void TestLauncher::runAgainUnderTheSamePosition()
{
    Launcher launcher;
    record(launcher);
    // With no job just ended there is nothing to repeat, so the call is refused. It must not send
    // a signal either, since the list compared below begins with launcherStarted.
    QVERIFY(!launcher.runAgain(toolJob(QStringLiteral("exit 0"), QStringLiteral("idle.ts"))));

    // What each job said and whether it failed, as its jobEnded handler saw it.
    QStringList seen;
    connect(&launcher, &Launcher::jobEnded, this, [&](int position) {
        // The output and the exit state are read while jobEnded is being handled, when they belong
        // to the job reported and the next one has not replaced them.
        seen << QStringLiteral("%1 %2 %3")
                    .arg(position)
                    .arg(launcher.endedJobOutput().trimmed())
                    .arg(launcher.endedJobExitedNonZero() ? "failed" : "ok");
        // The size is taken after the append, so 1 means the first end. Without this limit each
        // end would ask for another run and the batch would never finish.
        if (seen.size() == 1)
            QVERIFY(launcher.runAgain(toolJob(QStringLiteral("stdout second try"), QStringLiteral("in0.ts"))));
    });
    QSignalSpy ended(&launcher, &Launcher::launcherEnded);

    launcher.launchJobs({toolJob(QStringLiteral("stderr first try\nexit 3"), QStringLiteral("in0.ts")),
                         toolJob(QStringLiteral("stdout next file"), QStringLiteral("in1.ts"))});

    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    // Position 0 comes twice and the next file still gets 1: the repeat goes ahead of the waiting
    // job and leaves the index where it was.
    QCOMPARE(signalsIn(entries),
             QStringList({"launcherStarted", "jobStarted 0", "jobEnded 0", "jobStarted 0", "jobEnded 0",
                          "jobStarted 1", "jobEnded 1", "launcherEnded"}));
    QCOMPARE(seen, QStringList({"0 first try failed", "0 second try ok", "1 next file ok"}));
    // Refused again once the batch is over, so a handler cannot bring an ended launcher back to
    // life this way.
    QVERIFY(!launcher.runAgain(toolJob(QStringLiteral("exit 0"), QStringLiteral("late.ts"))));
}

void TestLauncher::dropPendingJobsFromHandler_data()
{
    QTest::addColumn<QString>("firstProgram");

    QTest::newRow("after a job that ran") << standInProgram();
    // Its next start is queued rather than made at once.
    QTest::newRow("after a job that could not start") << missingProgram;
}

void TestLauncher::dropPendingJobsFromHandler()
{
    QFETCH(QString, firstProgram);

    const QString marker = workDir.filePath(QStringLiteral("dropped-job-ran"));
    QFile::remove(marker);
    Launcher launcher;
    record(launcher);
    // Runs at each job's end. The waiting job is dropped before the launcher picks it up, and
    // launcherEnded must follow all the same.
    connect(&launcher, &Launcher::jobEnded, &launcher, &Launcher::dropPendingJobs);
    QSignalSpy ended(&launcher, &Launcher::launcherEnded);

    launcher.launchJobs({Job{firstProgram, {QStringLiteral("-script"), QStringLiteral("exit 0")}, QStringLiteral("in0.ts"), 0},
                         toolJob(QStringLiteral("touch ") + marker, QStringLiteral("in1.ts"))});

    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    QStringList expected{"launcherStarted", "jobStarted 0", "jobEnded 0", "launcherEnded"};
    // Index 2 lies between jobStarted 0 and jobEnded 0, where a failed start is reported.
    if (firstProgram == missingProgram)
        expected.insert(2, QStringLiteral("jobFailedToStart ") + missingProgram);
    QCOMPARE(signalsIn(entries), expected);
    QVERIFY(!QFile::exists(marker));

    // The launcher is not stopped: the next batch runs.
    launcher.launchJobs({toolJob(QStringLiteral("touch ") + marker, QStringLiteral("in2.ts"))});
    // The spy counts on from the first batch, so 2 means one end for each. Here jobEnded also
    // calls dropPendingJobs() with nothing left to drop, which must not hold up the end.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);
    QVERIFY(QFile::exists(marker));
}

void TestLauncher::standardInputIsClosed()
{
    Launcher launcher;
    record(launcher);
    QSignalSpy ended(&launcher, &Launcher::launcherEnded);
    const QString answerFile = workDir.filePath(QStringLiteral("answer"));

    // A tool that stops to ask must read an end of input, not wait for an answer.
    launcher.launchJobs({toolJob(QStringLiteral("read-line ") + answerFile, QStringLiteral("asks.ts"))});

    // A tool left waiting for an answer would not exit, and this wait would run out after 5 s.
    QVERIFY(ended.wait(5000));
    QFile answer(answerFile);
    QVERIFY(answer.open(QIODevice::ReadOnly));
    QCOMPARE(answer.readAll(), QByteArray("none\n"));
}

// Gives the tests an event loop for processes, timers and queued calls without needing a display.
QTEST_GUILESS_MAIN(TestLauncher)

#include "tst_launcher.moc"
