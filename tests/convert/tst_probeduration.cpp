/*
 * Exercises probeDuration, which runs the media tool as a child process and reads a length in
 * seconds from its output, or gives -1. One test compares it with ffprobe on real media; the
 * others put a scripted tool, or an empty folder, on PATH. Some scripts leave a pid or their
 * arguments in a file, which the tests read back. Several tests depend on the probe waiting in an
 * event loop: timers fire inside it, another probe can nest in it, and leaving the loop or
 * stopping the guard ends the wait.
 */
#include "convert/conversionarguments.h"
#include "convert/mp4verification.h"
#include "jobs/stopguard.h"
#include "support/mediafixtures.h"
#include "support/processes.h"
#include "support/standintools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Gives -1 while the file is missing, empty or not yet a plain number, so callers can poll it
// until the tool has written its pid.
qint64 readPid(const QString &pidFile)
{
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
    return ok ? pid : -1;
}

// A stand-in that records its pid, then takes its time.
QString sleeperScript(const QString &pidFile)
{
    return QStringLiteral("append-pid %1\nsleep 30").arg(pidFile);
}

} // namespace

class TestProbeDuration : public QObject
{
    Q_OBJECT

private slots:
    void realMediaDurations();
    void standInOutput_data();
    void standInOutput();
    void toolGetsHideBannerAndPathAsSeparateArguments();
    void missingToolGivesMinusOne();
    void probeRunningTooLongIsKilled();
    void eventLoopKeepsRunningDuringProbe();
    void probeStartedFromSlotDuringProbe();
    void loopLeftEarlyLeavesNoTool();
    void stopEndsProbeAndStartsNoMore();
};

void TestProbeDuration::realMediaDurations()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("cam0_12.ts");
    QVERIFY(makeTransportStream(source, 3));
    const QString output = partialPathFor(dir.filePath("cam0_12.mp4"));
    QVERIFY(runFfmpeg(videoConversionArguments(source, output, false)));

    for (const QString &path : {source, output}) {
        const double expected = probeMedia(path).seconds;
        const double seconds = probeDuration(path);
        // Without the floor of 2.9, two results of -1 would agree with each other and pass.
        QVERIFY2(expected > 2.9 && qAbs(seconds - expected) < 0.01,
                 qPrintable(QStringLiteral("%1: probed %2, ffprobe %3")
                                .arg(path).arg(seconds).arg(expected)));
    }
}

void TestProbeDuration::standInOutput_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("seconds");

    // 1 * 60 + 30.50 gives 90.5. The exit code of 1 must not discard the reading: ffmpeg exits
    // with an error when it is given an input and no output file.
    QTest::newRow("duration on standard error")
        << "stderr   Duration: 00:01:30.50, start: 1.400000, bitrate: 2048 kb/s\nexit 1" << 90.5;
    QTest::newRow("duration on standard output") << "stdout   Duration: 01:00:00" << 3600.0;
    QTest::newRow("N/A") << "stderr   Duration: N/A, bitrate: N/A\nexit 1" << -1.0;
    QTest::newRow("no output") << "exit 0" << -1.0;
}

void TestProbeDuration::standInOutput()
{
    QFETCH(QString, script);
    QFETCH(double, seconds);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!installStandInTool(dir.path(), script).isEmpty());

    // Starts at 0, a value no row expects, so a probe that was not run cannot pass.
    double probed = 0;
    withPathPrepended(dir.path(), [&probed] { probed = probeDuration("cam0_12.ts"); });

    QCOMPARE(probed, seconds);
}

void TestProbeDuration::toolGetsHideBannerAndPathAsSeparateArguments()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString argumentsFile = dir.filePath("arguments.txt");
    QVERIFY(!installStandInTool(dir.path(), QStringLiteral("append-args %1\nstderr Duration: 00:00:01.00")
                                                .arg(argumentsFile))
                 .isEmpty());
    const QString probedPath = dir.filePath("my card/cam0 12.ts");

    double probed = 0;
    withPathPrepended(dir.path(), [&] { probed = probeDuration(probedPath); });

    QCOMPARE(probed, 1.0);
    QFile file(argumentsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole text is compared: a path split at its spaces would give extra lines.
    QCOMPARE(QString::fromLocal8Bit(file.readAll()),
             QStringLiteral("-hide_banner\n-i\n%1\n").arg(probedPath));
}

void TestProbeDuration::missingToolGivesMinusOne()
{
    QTemporaryDir emptyDir;
    QVERIFY(emptyDir.isValid());

    double probed = 0;
    QElapsedTimer clock;
    clock.start();
    // The folder is the whole of PATH here, not an addition in front of the usual ones, so an
    // installed tool cannot be found either.
    withPath({emptyDir.path()}, [&probed] { probed = probeDuration("cam0_12.ts"); });

    QCOMPARE(probed, -1.0);
    QVERIFY2(clock.elapsed() < probeStartTimeoutMs, "a failed start is known at once");
}

void TestProbeDuration::probeRunningTooLongIsKilled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pidFile = dir.filePath("pid");
    QVERIFY(!installStandInTool(dir.path(), sleeperScript(pidFile)).isEmpty());
    ProbeLimits limits;
    // Long enough for the stand-in to start and note its pid, also under Wine.
    limits.runMs = 3000;

    double probed = 0;
    QElapsedTimer clock;
    clock.start();
    withPathPrepended(dir.path(), [&] { probed = probeDuration("cam0_12.ts", limits); });

    QCOMPARE(probed, -1.0);
    // The script alone would take 30 seconds; the bound leaves 5 seconds of slack over the two
    // limits.
    QVERIFY(clock.elapsed() < limits.runMs + limits.killGraceMs + 5000);
    const qint64 pid = readPid(pidFile);
    // A tool that was not started would also count as not alive, so the pid has to be real first.
    QVERIFY(pid > 0);
    QVERIFY(!processAlive(pid));
}

void TestProbeDuration::eventLoopKeepsRunningDuringProbe()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!installStandInTool(dir.path(), "sleep 1\nstderr Duration: 00:00:01.00").isEmpty());
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);

    double probed = 0;
    withPathPrepended(dir.path(), [&probed] { probed = probeDuration("cam0_12.ts"); });

    QCOMPARE(probed, 1.0);
    // About 50 ticks fit in the second; a probe that blocks the thread lets none through.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
}

void TestProbeDuration::probeStartedFromSlotDuringProbe()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!installStandInTool(dir.path(),
                                "on probe slow.ts\n"
                                "sleep 1\n"
                                "stderr Duration: 00:00:01.00\n"
                                "on any\n"
                                "stderr Duration: 00:00:02.00")
                 .isEmpty());
    double inner = 0;
    // The shot is set before PATH changes but cannot fire until an event loop runs, which first
    // happens inside the outer probe. The inner probe then starts and finishes while the outer one
    // is still waiting, and both must keep their own result: 2.0 for quick.ts, 1.0 for slow.ts.
    QTimer::singleShot(100, this, [&inner] { inner = probeDuration("quick.ts"); });

    double outer = 0;
    withPathPrepended(dir.path(), [&outer] { outer = probeDuration("slow.ts"); });

    QCOMPARE(inner, 2.0);
    QCOMPARE(outer, 1.0);
}

void TestProbeDuration::loopLeftEarlyLeavesNoTool()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pidFile = dir.filePath("pid");
    QVERIFY(!installStandInTool(dir.path(), sleeperScript(pidFile)).isEmpty());

    double probed = 0;
    // A thread of its own, so telling its loops to quit leaves the test's loop alone.
    const std::unique_ptr<QThread> thread(
        QThread::create([&probed] { probed = probeDuration("cam0_12.ts"); }));
    QElapsedTimer clock;
    clock.start();
    // PATH stays changed until the pid shows up, because the thread looks the tool up in its own
    // time.
    withPathPrepended(dir.path(), [&] {
        thread->start();
        QTRY_VERIFY(readPid(pidFile) > 0);
    });
    // exit() ends the event loops running in that thread; the thread's function does not call
    // exec() itself, so the loop it reaches is the probe's.
    thread->exit();
    // The thread must have finished before probed is read and before the QThread is destroyed.
    QVERIFY(thread->wait(probeRunTimeoutMs));

    QCOMPARE(probed, -1.0);
    // Under half the run limit, so a timeout cannot be what ended the probe.
    QVERIFY2(clock.elapsed() < probeRunTimeoutMs / 2, "the probe returned when its loop was left");
    QVERIFY(!processAlive(readPid(pidFile)));
}

void TestProbeDuration::stopEndsProbeAndStartsNoMore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pidFile = dir.filePath("pid");
    QVERIFY(!installStandInTool(dir.path(), sleeperScript(pidFile)).isEmpty());
    StopGuard stop;
    // Stopped from a slot that runs inside the probe's own wait, as a close does.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &stop, [&] {
        if (readPid(pidFile) > 0)
            stop.stop();
    });
    poll.start(10);

    double probed = 0;
    QElapsedTimer clock;
    clock.start();
    withPathPrepended(dir.path(), [&] { probed = probeDuration("cam0_12.ts", ProbeLimits(), &stop); });
    QCOMPARE(probed, -1.0);
    QVERIFY2(clock.elapsed() < probeRunTimeoutMs / 2, "the probe returned at the stop");
    const qint64 pid = readPid(pidFile);
    QVERIFY(!processAlive(pid));

    // The guard stays stopped. With the first record removed, a pid file that exists after the
    // second probe can only come from a new tool.
    QVERIFY(QFile::remove(pidFile));
    withPathPrepended(dir.path(), [&] { probed = probeDuration("cam0_12.ts", ProbeLimits(), &stop); });
    QCOMPARE(probed, -1.0);
    QVERIFY2(!QFile::exists(pidFile), "a tool was started after the stop");
}

QTEST_GUILESS_MAIN(TestProbeDuration)
#include "tst_probeduration.moc"
