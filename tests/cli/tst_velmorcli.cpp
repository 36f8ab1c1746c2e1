#include "support/mediafixtures.h"
#include "support/scratchcard.h"
#include "support/standintools.h"
#include "support/testfiles.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// What the program wrote, in lines ending in "\n" as on Linux.
QString textOf(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).remove(QLatin1Char('\r'));
}

// An exitStatus of -1 stands for a run that timed out, crashed or never started, so it can't equal
// the 0, 1 or 2 that the tests expect.
struct Outcome
{
    int exitStatus = -1;
    QString out;
    QString err;
};

} // namespace

// The program itself, as a script runs it: no display, its log on standard
// output, its verdict last and in its exit status.
class TestVelmorCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cardIsConvertedAsTheWindowWould_data();
    void cardIsConvertedAsTheWindowWould();
    void existingOutputIsReplacedOnlyWhenAsked_data();
    void existingOutputIsReplacedOnlyWhenAsked();
    void badUse_data();
    void badUse();
    void failureEndsInOne();
    void folderHeldByAnotherRunIsLeftAlone();
#ifdef Q_OS_UNIX
    // On Windows, tools/windows/installer-test.sh presses Ctrl+C in a console.
    void stopSignalLeavesNothingHalfMade_data();
    void stopSignalLeavesNothingHalfMade();
#endif

private:
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }
    void makeCard();
    // Starts the program on arguments with no display at all, the tools folder
    // first on PATH.
    void start(QProcess &process, const QStringList &arguments) const;
    Outcome run(const QStringList &arguments) const;

    // Optional because each row needs a new ScratchCard: init() fills it and cleanup() empties it.
    // Outside a row, card may still hold the path of the previous one.
    std::optional<ScratchCard> scratch;
    QString card;
};

void TestVelmorCli::init()
{
    scratch.emplace(QStringLiteral("SD card"), true);
    // When this check fails, Qt Test doesn't run the test function for the row, so no test works
    // on an unset or outdated card path.
    QVERIFY(scratch->isValid());
    card = scratch->card();
}

void TestVelmorCli::cleanup()
{
    scratch.reset();
}

void TestVelmorCli::makeCard()
{
    // Three segments that the program joins into cam0_12.ts. A failed QVERIFY returns from
    // makeCard() only: the row is marked as failed, but the calling test goes on.
    QVERIFY(makeSplitRecording({path("cam0_logger_12_0.ts"), path("cam0_logger_12_1.ts"), path("cam0_logger_12_2.ts")},
                               3.0));
    QVERIFY(makeTransportStream(path("cam1_7.ts"), 1.0));
    QVERIFY(makeRawAudio(path("audio1.raw"), 1.0));
}

void TestVelmorCli::start(QProcess &process, const QStringList &arguments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform plugin chosen in the tester's own environment would otherwise reach the program
    // and could hide that it needs a display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("PATH"), scratch->tools() + QDir::listSeparator()
                                                   + environment.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMOR_CLI), arguments);
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
}

Outcome TestVelmorCli::run(const QStringList &arguments) const
{
    QProcess process;
    Outcome outcome;
    start(process, arguments);
    // Also false when the program never started. On a time-out the untouched Outcome is returned,
    // and the QProcess destructor kills the program that is still running.
    if (!process.waitForFinished(120000))
        return outcome;
    // exitCode() means something only after a normal exit, so a crash is turned into -1.
    outcome.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = textOf(process.readAllStandardOutput());
    outcome.err = textOf(process.readAllStandardError());
    return outcome;
}

void TestVelmorCli::cardIsConvertedAsTheWindowWould_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("files");

    const QStringList converted{"audio1.raw", "audio1.wav", "cam0_12.mp4", "cam0_12.ts", "cam1_7.mp4", "cam1_7.ts"};
    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"};
    QStringList all = converted + segments;
    // The test lists the folder by name, so the expected list needs the same order: the
    // cam0_logger_12 segments move from the end to between cam0_12.ts and cam1_7.mp4.
    all.sort();
    QTest::newRow("segments kept by default") << QStringList() << all;
    QTest::newRow("fully automatic") << QStringList{"--fully-automatic"} << converted;
    QTest::newRow("segments of a clean join removed") << QStringList{"--remove-segments", "clean"} << converted;
}

void TestVelmorCli::cardIsConvertedAsTheWindowWould()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, files);
    makeCard();

    const Outcome outcome = run(options + QStringList{card});
    QCOMPARE(outcome.exitStatus, 0);
    QVERIFY2(outcome.out.startsWith(QStringLiteral("----------------------------------------------------------------------\n"
                                                   "Processing directory: ")
                                    + QDir::toNativeSeparators(card) + QLatin1Char('\n')),
             qPrintable(outcome.out));
    QVERIFY2(outcome.out.contains(QStringLiteral("Completed concatenation: ") + QDir::toNativeSeparators(path("cam0_12.ts"))),
             qPrintable(outcome.out));
    // The leading newline makes the verdict start on a line of its own, and endsWith() allows
    // nothing after it.
    QVERIFY2(outcome.out.endsWith(QStringLiteral("\nProcessing completed with no errors\nSuccessful!\n")),
             qPrintable(outcome.out));
    // Traces are the developers', not the log.
    QVERIFY2(!outcome.err.contains(QStringLiteral("MainWindow::")), qPrintable(outcome.err));
    QStringList left = QDir(card).entryList(QDir::Files, QDir::Name);
    // The whole listing is compared, so a leftover .partial file or a segment wrongly kept or
    // removed fails the row as well.
    QCOMPARE(left, files);
    // Equal packet counts show that the conversion lost no video; the source can be counted
    // because it is kept in every row.
    QCOMPARE(videoPacketCount(path("cam1_7.mp4")), videoPacketCount(path("cam1_7.ts")));
}

void TestVelmorCli::existingOutputIsReplacedOnlyWhenAsked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("kept by default") << QStringList() << false;
    QTest::newRow("--overwrite") << QStringList{"--overwrite"} << true;
    QTest::newRow("--fully-automatic") << QStringList{"--fully-automatic"} << true;
}

void TestVelmorCli::existingOutputIsReplacedOnlyWhenAsked()
{
    QFETCH(QStringList, options);
    QFETCH(bool, replaced);
    QVERIFY(makeTransportStream(path("cam1_7.ts"), 1.0));
    const QByteArray earlier("an earlier run's output");
    QVERIFY(writeFile(path("cam1_7.mp4"), earlier));

    const Outcome outcome = run(options + QStringList{card});
    // Leaving an existing output alone is no failure: the status is 0 in all rows.
    QCOMPARE(outcome.exitStatus, 0);
    // Both sides are booleans, so one line serves both cases: without an option the old bytes must
    // still be there, with one they must be gone.
    QCOMPARE(readFile(path("cam1_7.mp4")) == earlier, !replaced);
    if (replaced)
        QCOMPARE(videoPacketCount(path("cam1_7.mp4")), videoPacketCount(path("cam1_7.ts")));
}

void TestVelmorCli::badUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // The {card} mark is filled in by badUse(), because Qt Test calls this function once, before
    // init() has set card for the first row.
    QTest::newRow("an unknown option") << QStringList{"--force", "{card}"} << "velmor-cli: Unknown option 'force'.";
    QTest::newRow("no such folder") << QStringList{"{card}/gone"} << "velmor-cli: No such folder: ";
    QTest::newRow("no folder") << QStringList() << "velmor-cli: No folder given.";
}

void TestVelmorCli::badUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QVERIFY(makeTransportStream(path("cam1_7.ts"), 1.0));
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("{card}"), card);

    const Outcome outcome = run(arguments);
    // Misuse gives 2, apart from the 1 of a conversion that failed, so a script can tell them
    // apart.
    QCOMPARE(outcome.exitStatus, 2);
    QVERIFY2(outcome.err.startsWith(message), qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(QStringLiteral("Try 'velmor-cli --help'.")), qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString());
    // The recording was ready to be converted, so finding it alone shows that the program stopped
    // before doing any work.
    QCOMPARE(QDir(card).entryList(QDir::Files), QStringList{"cam1_7.ts"});
}

void TestVelmorCli::failureEndsInOne()
{
    QVERIFY(makeTransportStream(path("cam1_7.ts"), 1.0));
    // An empty recording is the one that fails. cam1_7.ts beside it must still be converted, as
    // one failure doesn't end the run.
    QVERIFY(writeFile(path("cam1_8.ts"), QByteArray()));

    const Outcome outcome = run({card});
    QCOMPARE(outcome.exitStatus, 1);
    QVERIFY2(outcome.out.endsWith(QStringLiteral("\nProcessing completed with errors\n1 Failures!\n")),
             qPrintable(outcome.out));
    QVERIFY(QFile::exists(path("cam1_7.mp4")));
}

void TestVelmorCli::folderHeldByAnotherRunIsLeftAlone()
{
    QVERIFY(makeTransportStream(path("cam1_7.ts"), 1.0));
    const QString started = scratch->filePath(QStringLiteral("started"));
    // arg() replaces both %1 marks. The tool reports that it has begun by making the started file,
    // then holds the first run inside its conversion until the .go file appears.
    QVERIFY(!installStandInTool(scratch->tools(), QStringLiteral("touch %1\nwait-for %1.go\ncopy").arg(started))
                 .isEmpty());
    QProcess first;
    start(first, {card});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 30000);

    const Outcome second = run({card});
    // The first run is released and awaited before the comparisons, since a failed one returns at
    // once and would leave it waiting.
    QVERIFY(writeFile(started + QStringLiteral(".go"), QByteArray()));
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(second.exitStatus, 1);
    QVERIFY2(second.out.contains(QStringLiteral("ERROR: another VELMOR window is converting ")
                                                + QDir::toNativeSeparators(card)),
             qPrintable(second.out));
    QVERIFY2(!second.out.contains(QStringLiteral("Converting cam1_7.ts")), qPrintable(second.out));
}

#ifdef Q_OS_UNIX
void TestVelmorCli::stopSignalLeavesNothingHalfMade_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("duringJoin");

    QTest::newRow("Ctrl+C during a join") << SIGINT << true;
    QTest::newRow("terminated during a join") << SIGTERM << true;
    QTest::newRow("Ctrl+C during a conversion") << SIGINT << false;
}

void TestVelmorCli::stopSignalLeavesNothingHalfMade()
{
    QFETCH(int, signal);
    QFETCH(bool, duringJoin);

    QStringList before;
    QString moment;
    QByteArray joined;
    if (duringJoin) {
        // Big enough that the join is still under way when its first line is out.
        const QByteArray segment(2 * 1024 * 1024 / 188 * 188, 'G');
        // Each segment is 11155 packets of 188 bytes, 2097140 bytes, and 200 of them make about
        // 419 MB to join. 'G' is 0x47, the sync byte that starts a transport stream packet.
        for (int i = 0; i < 200; ++i) {
            const QString name = QStringLiteral("cam0_logger_9_%1.ts").arg(i);
            QVERIFY(writeFile(path(name), segment));
        }
        moment = QStringLiteral("Adding cam0_logger_9_0.ts");
    } else {
        makeCard();
        // Name order is the order of the join, so these bytes in a row are what cam0_12.ts must
        // hold. They are read now because --fully-automatic removes the segments.
        for (const QString &segment : QDir(card).entryList({QStringLiteral("cam0_logger_*")}, QDir::Files, QDir::Name))
            joined += readFile(path(segment));
        // The join is done and its segments removed; its conversion is stopped half-way through.
        QVERIFY(!installStandInTool(scratch->tools(), QStringLiteral("copy 50%\nsleep 60")).isEmpty());
        moment = QStringLiteral("Converting cam0_12.ts to mp4");
    }
    before = QDir(card).entryList(QDir::Files, QDir::Name);

    QProcess process;
    start(process, {QStringLiteral("--fully-automatic"), card});
    QString out;
    // The expression is evaluated again and again, and each read takes only new output. Adding it
    // to out finds the line even when it arrives in two parts.
    QTRY_VERIFY_WITH_TIMEOUT((out += textOf(process.readAllStandardOutput())).contains(moment), 60000);
    // The log line alone doesn't prove that the tool has written anything; the signal must come
    // when there is a half-made file to remove.
    if (!duringJoin)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("cam0_12.mp4.partial")), 30000);
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    const bool finished = process.waitForFinished(30000);
    const QString err = textOf(process.readAllStandardError());
    QVERIFY2(finished, qPrintable(out + textOf(process.readAllStandardOutput()) + err));

    // A process killed by the signal itself would give CrashExit, so this shows that the program
    // caught it and ended on its own.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 130 is 128 + 2, the shell's number for SIGINT, and the SIGTERM row expects it too.
    QCOMPARE(process.exitCode(), 130);
    QVERIFY2(err.contains(QStringLiteral("velmor-cli: stopped")), qPrintable(err));
    const QStringList after = QDir(card).entryList(QDir::Files, QDir::Name);
    if (duringJoin) {
        // All 200 segments are still there, and neither a joined file nor a partial one has been
        // added.
        QCOMPARE(after, before);
    } else {
        // What was done stays; the half-made MP4 goes, and nothing else is touched.
        QCOMPARE(after, (QStringList{"audio1.raw", "cam0_12.ts", "cam1_7.ts"}));
        QCOMPARE(readFile(path("cam0_12.ts")), joined);
    }
}
#endif

QTEST_GUILESS_MAIN(TestVelmorCli)
#include "tst_velmorcli.moc"
