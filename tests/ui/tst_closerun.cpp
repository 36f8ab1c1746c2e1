#include "runfixture.h"
#include "support/modalboxes.h"
#include "support/processes.h"
#include "support/scratchcard.h"
#include "support/standintools.h"
#include "support/tracewatch.h"
#include "ui/mainwindow.h"

#include <QDateTime>
#include <QMap>
#include <QProcess>
#include <QSet>

#include <optional>

using namespace runfixture;

namespace {

const QString closeQuestion = QStringLiteral(
    "A conversion is still running.\n\nStop it and quit? Files already finished are kept; "
    "the file being written now is discarded and its source is left untouched.");

// Answers the close question with closeAnswer and every other question with No,
// so that a box the run raises itself never gets the answer meant for closing.
void answerByTitle(ModalBoxAnswerer &answerer, QMessageBox::StandardButton closeAnswer)
{
    answerer.beforeAnswer = [&answerer, closeAnswer](QMessageBox *box) {
        answerer.answerNext(box->windowTitle() == QLatin1String("Conversion Running") ? closeAnswer
                                                                                       : QMessageBox::No);
    };
}

QString segmentName(int sequence)
{
    return QStringLiteral("cam0_logger_5_%1.ts").arg(sequence);
}

// The card of a fixture, file by file: "recordings" (two whole recordings), "old
// outputs" (the same with earlier MP4s), "segments" (one run in three), "slowed run"
// (a run in four small segments, a recording and raw audio) or "slowed big run"
// (the same in forty segments big enough that the join is still copying when its
// output is seen).
QMap<QString, QByteArray> cardFor(const QString &fixture)
{
    QMap<QString, QByteArray> card;
    const QByteArray content(188 * 50, 'G');
    if (fixture.startsWith(QLatin1String("slowed"))) {
        const bool big = fixture == QLatin1String("slowed big run");
        const int segmentBytes = big ? 4 * 1024 * 1024 - 4 * 1024 * 1024 % 188 : 188 * 50;
        for (int i = 0; i < (big ? 40 : 4); ++i)
            card.insert(segmentName(i), QByteArray(segmentBytes, char('A' + i)));
        card.insert(QStringLiteral("cam1_2.ts"), QByteArray(188 * 50, 'V'));
        card.insert(QStringLiteral("audio.raw"), QByteArray(32000, 'R'));
    } else if (fixture == QLatin1String("segments")) {
        for (int i = 0; i < 3; ++i)
            card.insert(segmentName(i), content);
    } else {
        for (const QString &name : {"cam0_1.ts", "cam0_2.ts"})
            card.insert(name, content);
        if (fixture == QLatin1String("old outputs")) {
            for (const QString &name : {"cam0_1.mp4", "cam0_2.mp4"})
                card.insert(name, content);
        }
    }
    return card;
}

} // namespace

class TestCloseRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closeBetweenRunsAsksNothing();
    void closeDuringConversion();
    void closeDuringJoin();
    void closeDeclinedLetsRunFinish();
    void closeDuringRemoval();
    void closeAtEveryMoment_data();
    void closeAtEveryMoment();
    void lockLeftByCrashIsTakenOver();

private:
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }

    std::optional<ScratchCard> scratch;
    QString card;
    QString toolsDir;
};

void TestCloseRun::init()
{
    scratch.emplace(QStringLiteral("card"), true);
    QVERIFY(scratch->isValid());
    card = scratch->card();
    toolsDir = scratch->tools();
}

void TestCloseRun::cleanup()
{
    scratch.reset();
}

void TestCloseRun::closeBetweenRunsAsksNothing()
{
    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    ModalBoxAnswerer answerer;
    QVERIFY(window.close());
    QVERIFY(answerer.seen.isEmpty());
}

void TestCloseRun::closeDuringConversion()
{
    const QByteArray source(188 * 100, 'G');
    for (const QString &name : {"cam0_1.ts", "cam0_2.ts", "audio.raw"})
        QVERIFY(writeFile(path(name), source));
    const QString pidFile = scratch->path() + QStringLiteral("/tool.pid");
    // A conversion that has written part of its output and then takes its time.
    QVERIFY(!installStandInTool(toolsDir, fakeTool(QStringLiteral("append-pid %1\ncopy 100\nsleep 60").arg(pidFile)))
                 .isEmpty());

    auto *const window = new MainWindow;
    window->show();
    ModalBoxAnswerer answerer;
    answerByTitle(answerer, QMessageBox::Yes);
    withPathPrepended(toolsDir, [&] {
        child<QLineEdit>(*window, "lineEdit")->setText(card);
        child<QPushButton>(*window, "startButton")->click();
        QTRY_VERIFY(QFile::exists(pidFile) && QFile::exists(path("cam0_1.mp4.partial")));
    });
    const qint64 pid = readFile(pidFile).trimmed().toLongLong();
    QVERIFY(processAlive(pid));

    QVERIFY(window->close());
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.first().text, closeQuestion);
    QCOMPARE(answerer.seen.first().defaultButton, QMessageBox::No);
    QVERIFY(!processAlive(pid));
    delete window;
    QCoreApplication::processEvents();

    QCOMPARE(partialsIn(card), QStringList());
    QCOMPARE(QDir(card).entryList(QDir::Files), (QStringList{"audio.raw", "cam0_1.ts", "cam0_2.ts"}));
    for (const QString &name : {"cam0_1.ts", "cam0_2.ts", "audio.raw"})
        QCOMPARE(readFile(path(name)), source);
}

void TestCloseRun::closeDuringJoin()
{
    // Big enough that the join is still copying when the window is closed.
    const QByteArray segment(4 * 1024 * 1024 - 4 * 1024 * 1024 % 188, 'G');
    QStringList segments;
    for (int i = 0; i < 100; ++i) {
        segments << QStringLiteral("cam0_logger_3_%1.ts").arg(i);
        QVERIFY(writeFile(path(segments.last()), segment));
    }

    auto *const window = new MainWindow;
    window->show();
    ModalBoxAnswerer answerer;
    answerByTitle(answerer, QMessageBox::Yes);
    child<QLineEdit>(*window, "lineEdit")->setText(card);
    child<QPushButton>(*window, "startButton")->click();
    QTRY_VERIFY(logOf(*window).contains(QStringLiteral("Adding cam0_logger_3_0.ts")));

    QVERIFY(window->close());
    QCOMPARE(answerer.seen.first().text, closeQuestion);
    delete window;
    QCoreApplication::processEvents();

    QCOMPARE(partialsIn(card), QStringList());
    QStringList expected = segments;
    if (QFile::exists(path("cam0_3.ts"))) // the join may have finished just before the close
        expected << QStringLiteral("cam0_3.ts");
    QStringList files = QDir(card).entryList(QDir::Files);
    files.sort();
    expected.sort();
    QCOMPARE(files, expected);
    for (const QString &name : qAsConst(segments))
        QCOMPARE(QFileInfo(path(name)).size(), qint64(segment.size()));
}

void TestCloseRun::closeDeclinedLetsRunFinish()
{
    QVERIFY(writeFile(path("cam0_1.ts"), QByteArray(188 * 10, 'G')));
    const QString goFile = scratch->path() + QStringLiteral("/go");
    // Waits until the test lets it finish, so the close surely comes mid-conversion.
    QVERIFY(!installStandInTool(toolsDir, fakeTool(QStringLiteral("wait-for %1\ncopy").arg(goFile))).isEmpty());

    MainWindow window;
    window.show();
    ModalBoxAnswerer answerer;
    answerByTitle(answerer, QMessageBox::No);
    withPathPrepended(toolsDir, [&] {
        child<QLineEdit>(window, "lineEdit")->setText(card);
        child<QPushButton>(window, "startButton")->click();
        QTRY_VERIFY(logOf(window).contains(QStringLiteral("Converting cam0_1.ts to mp4")));
        QVERIFY(!window.close());
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(window.isVisible());
        QVERIFY(writeFile(goFile, ""));
        QTRY_COMPARE(statusOf(window), QStringLiteral("Successful!"));
    });
    QVERIFY(QFile::exists(path("cam0_1.mp4")));
}

void TestCloseRun::closeDuringRemoval()
{
    const QByteArray segment(188 * 50, 'G');
    const QStringList segments{"cam0_logger_5_0.ts", "cam0_logger_5_1.ts", "cam0_logger_5_2.ts"};
    for (const QString &name : segments)
        QVERIFY(writeFile(path(name), segment));

    auto *const window = new MainWindow;
    window->show();
    child<QCheckBox>(*window, "fullyAutoCheckBox")->click();
    ModalBoxAnswerer answerer;
    answerByTitle(answerer, QMessageBox::Yes);
    // A slow card: checking the segments before deleting them takes a while, long
    // enough that the window lets events run with the next line it logs.
    const TraceWatch slowCard([](const QString &line) {
        if (line.contains(QStringLiteral("considering source removal")))
            QTest::qSleep(200);
    });
    // The close comes while the first segment's line is shown, between two deletions.
    connect(child<QTextBrowser>(*window, "logBrowser"), &QTextBrowser::textChanged, window, [window] {
        if (logOf(*window).endsWith(QStringLiteral("Removing cam0_logger_5_0.ts\n")))
            window->close();
    });
    child<QLineEdit>(*window, "lineEdit")->setText(card);
    child<QPushButton>(*window, "startButton")->click();
    QTRY_VERIFY(!window->isVisible());

    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY(!logOf(*window).contains(QStringLiteral("Removing cam0_logger_5_1.ts")));
    delete window;
    QCoreApplication::processEvents();
    QStringList files = QDir(card).entryList(QDir::Files);
    files.sort();
    QCOMPARE(files, QStringList({"cam0_5.ts", "cam0_logger_5_1.ts", "cam0_logger_5_2.ts"}));
    QCOMPARE(partialsIn(card), QStringList());
}

void TestCloseRun::closeAtEveryMoment_data()
{
    QTest::addColumn<QString>("fixture");     // what the card holds: see cardFor()
    QTest::addColumn<bool>("fullyAutomatic");
    QTest::addColumn<QString>("tool");        // the stand-in's script, or "none" for no tool at all
    QTest::addColumn<QStringList>("moment");  // how the helper knows when to close
    QTest::addColumn<int>("holdMs");          // how long the close question is read before Yes
    QTest::addColumn<QString>("underWay");    // a file still being written at the answer, if the moment is sure of one
    QTest::addColumn<QStringList>("boxes");   // every box that came up, in order
    QTest::addColumn<QStringList>("files");   // the card afterwards, where the moment decides it

    const QString closeTitle = QStringLiteral("Conversion Running");
    const QString none;
    const QStringList anyFiles;

    // Each tool takes a second, and says which step it is at in the tools folder.
    const QString slowed = QStringLiteral(
        "append-pid {record}\n"
        "mp4-duration 00:00:01.00\n"
        "on probe\n"
        "touch {tools}/probing-source\n"
        "sleep 1\n"
        "stderr Duration: 00:00:01.00, start: 0.000000, bitrate: 8 kb/s\n"
        "exit 1\n"
        "on convert *.raw\n"
        "copy\n"
        "touch {tools}/converting-audio\n"
        "sleep 1\n"
        "on convert\n"
        "copy\n"
        "touch {tools}/converting-video\n"
        "sleep 1\n");
    // probe: what the tool does before a source's duration.
    const auto quick = [](const QString &probe) {
        const QString duration = QStringLiteral("stderr   Duration: 00:00:01.00, start: 0.000000, bitrate: 8 kb/s\nexit 1\n");
        return QStringLiteral("append-pid {record}\n"
                              "mp4-duration 00:00:01.00\n"
                              "on probe\n%2\n%1"
                              "on convert\n"
                              "copy\n")
            .arg(duration, probe);
    };
    // Fresh segments get a moment to show whether they still grow.
    const QStringList joining{"--at-file", "card/cam0_5.ts.partial"};
    const QStringList segmentWait{"--at-log", "Completed concatenation"};
    const QStringList convertingVideo{"--at-file", "tools/converting-video"};
    const QStringList probingSource{"--at-file", "tools/probing-source"};
    // The MP4 is checked from the tool's end on, in the event passes of that check.
    const QStringList checkingMp4{"--at-trace", "MainWindow::completedVideoConversion()"};
    const QStringList convertingAudio{"--at-file", "tools/converting-audio"};
    const QStringList closeOnly{closeTitle};

    QTest::newRow("joining") << "slowed big run" << true << slowed << joining << 0 << "cam0_5.ts.partial" << closeOnly << anyFiles;
    QTest::newRow("joining, question read a while")
        << "slowed big run" << true << slowed << joining << 800 << none << closeOnly << anyFiles;
    QTest::newRow("in the segment wait") << "slowed run" << true << slowed << segmentWait << 0 << none << closeOnly << anyFiles;
    QTest::newRow("in the segment wait, question read a while")
        << "slowed run" << true << slowed << segmentWait << 800 << none << closeOnly << anyFiles;
    QTest::newRow("converting video")
        << "slowed run" << true << slowed << convertingVideo << 0 << "cam0_5.mp4.partial" << closeOnly << anyFiles;
    QTest::newRow("probing the source")
        << "slowed run" << true << slowed << probingSource << 0 << "cam0_5.mp4.partial" << closeOnly << anyFiles;
    QTest::newRow("checking the mp4")
        << "slowed run" << true << slowed << checkingMp4 << 0 << "cam0_5.mp4.partial" << closeOnly << anyFiles;
    QTest::newRow("converting audio")
        << "slowed run" << true << slowed << convertingAudio << 0 << "audio.wav.partial" << closeOnly << anyFiles;
    // The probe ends under the open question: the next one must not start after the Yes.
    QTest::newRow("probing the source, question read past its end")
        << "slowed run" << true << slowed << probingSource << 1500 << none << closeOnly << anyFiles;
    // The conversion ends under the question and its probes run over the question's own loop.
    QTest::newRow("converting video, question read into the probes")
        << "slowed run" << true << slowed << convertingVideo << 1500 << none << closeOnly << anyFiles;
    QTest::newRow("converting video, question read 3 s")
        << "slowed run" << true << slowed << convertingVideo << 3000 << none << closeOnly << anyFiles;
    QTest::newRow("checking the mp4, question read into the audio")
        << "slowed run" << true << slowed << checkingMp4 << 1500 << none << closeOnly << anyFiles;

    const QStringList recordings{"cam0_1.ts", "cam0_2.ts"};
    QTest::newRow("during a probe")
        << "recordings" << false << quick(QStringLiteral("touch {tools}/probing\nsleep 4"))
        << QStringList{"--at-file", "tools/probing"} << 0 << none << closeOnly << recordings;
    // The close comes with the first removal's line: that file is kept, and nothing after it is begun.
    QTest::newRow("during the overwrite checks, fully automatic")
        << "old outputs" << true << quick(QString()) << QStringList{"--at-trace", "Removing file: "} << 0
        << none << closeOnly << QStringList{"cam0_1.mp4", "cam0_1.ts", "cam0_2.mp4", "cam0_2.ts"};
    // Earlier outputs stay until their replacements take their names.
    QTest::newRow("converting over old outputs, fully automatic")
        << "old outputs" << true << slowed << convertingVideo << 0 << "cam0_1.mp4.partial" << closeOnly
        << QStringList{"cam0_1.mp4", "cam0_1.ts", "cam0_2.mp4", "cam0_2.ts"};
    QTest::newRow("with the overwrite question open")
        << "old outputs" << false << quick(QString()) << QStringList{"--at-box", "Overwrite Permission"} << 0
        << none << QStringList{"Overwrite Permission", closeTitle}
        << QStringList{"cam0_1.mp4", "cam0_1.ts", "cam0_2.mp4", "cam0_2.ts"};
    QTest::newRow("with the removal question open")
        << "segments" << false << quick(QString()) << QStringList{"--at-box", "Remove Original Segments"} << 0
        << none << QStringList{"Remove Original Segments", closeTitle}
        << QStringList{"cam0_5.ts", "cam0_logger_5_0.ts", "cam0_logger_5_1.ts", "cam0_logger_5_2.ts"};
    // The box holds the run: it cannot reach its verdict behind the box.
    QTest::newRow("with the missing-tool box open")
        << "recordings" << false << "none" << QStringList{"--at-box", "Cannot Run ffmpeg"} << 0
        << none << QStringList{"Cannot Run ffmpeg", closeTitle} << recordings;
}

// A run closed at one moment of it, the whole program as main() runs it in a
// process of its own, so that its exit code and any crash on the way out are seen.
void TestCloseRun::closeAtEveryMoment()
{
    QFETCH(QString, fixture);
    QFETCH(bool, fullyAutomatic);
    QFETCH(QString, tool);
    QFETCH(QStringList, moment);
    QFETCH(int, holdMs);
    QFETCH(QString, underWay);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, files);

    const QMap<QString, QByteArray> sources = cardFor(fixture);
    for (auto source = sources.cbegin(); source != sources.cend(); ++source)
        QVERIFY(writeFile(path(source.key()), source.value()));

    const QString record = toolsDir + QStringLiteral("/record");
    const bool noTool = tool == QLatin1String("none");
    QVERIFY(noTool
            || !installStandInTool(toolsDir, QString(tool)
                                                 .replace(QLatin1String("{record}"), record)
                                                 .replace(QLatin1String("{tools}"), toolsDir))
                    .isEmpty());
    if (moment.first() == QLatin1String("--at-file"))
        moment.last() = scratch->filePath(moment.last());

    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString tools = QDir::toNativeSeparators(toolsDir);
    environment.insert(QStringLiteral("PATH"), noTool ? tools
                                                      : tools + QDir::listSeparator() + environment.value(QStringLiteral("PATH")));
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{card, QStringLiteral("--hold"), QString::number(holdMs), QStringLiteral("--record"), record};
    if (fullyAutomatic)
        arguments << QStringLiteral("--fully-automatic");
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmor_closehelper"), arguments + moment);
    QVERIFY(helper.waitForStarted());
    const bool quit = helper.waitForFinished(60000);
    const qint64 endedAt = QDateTime::currentMSecsSinceEpoch();
    QVERIFY2(quit, "the program did not quit");
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    QStringList seen;
    QByteArray closedWhile;
    // On Windows the helper's lines end in CR LF.
    for (const QByteArray &rawLine : helper.readAllStandardOutput().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith("box: "))
            seen << QString::fromUtf8(line.mid(5));
        else if (line.startsWith("close: "))
            closedWhile = line.mid(7);
    }
    QCOMPARE(closedWhile, QByteArray("running"));
    QCOMPARE(seen, boxes);

    // The tool's pids as each started, then the answer with the children alive at
    // that moment, which may include tools too new to have written their pid.
    QSet<QByteArray> startedBefore;
    QList<QByteArray> startedAfter;
    QList<QByteArray> allTools;
    qint64 answeredAt = 0;
    QStringList atAnswer;
    for (const QByteArray &line : readFile(record).split('\n')) {
        if (line.startsWith("card ")) {
            atAnswer = QString::fromUtf8(line.mid(5)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else if (line.startsWith("answered ")) {
            QList<QByteArray> fields = line.split(' ');
            answeredAt = fields.at(1).toLongLong();
            for (const QByteArray &pid : fields.mid(2))
                startedBefore << pid;
        } else if (!line.isEmpty()) {
            allTools << line;
            if (answeredAt == 0)
                startedBefore << line;
            else if (!startedBefore.contains(line))
                startedAfter << line;
        }
    }
    QVERIFY2(answeredAt > 0, "the close question was never answered");
    QVERIFY2(endedAt - answeredAt < 2000, qPrintable(QStringLiteral("quit %1 ms after the answer").arg(endedAt - answeredAt)));
    QCOMPARE(startedAfter, QList<QByteArray>());
    if (!underWay.isEmpty())
        QVERIFY2(atAnswer.contains(underWay), qPrintable(atAnswer.join(QLatin1Char(' '))));
    for (const QByteArray &pid : qAsConst(allTools))
        QVERIFY2(!processAlive(pid.toLongLong()), pid.constData());

    QCOMPARE(partialsIn(card), QStringList());
    QStringList left = QDir(card).entryList(QDir::Files);
    left.sort();
    if (!files.isEmpty())
        QCOMPARE(left, files);
    // Nothing deleted after the answer but what was still being written.
    for (const QString &name : qAsConst(atAnswer))
        QVERIFY2(name.endsWith(QLatin1String(".partial")) || left.contains(name), qPrintable(name));
    // Sources untouched; a segment is gone only behind a complete join, and every
    // finished output is whole.
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        if (left.contains(source.key()))
            QCOMPARE(readFile(path(source.key())), source.value());
    }
    QByteArray joined;
    for (int i = 0; sources.contains(segmentName(i)); ++i)
        joined += sources.value(segmentName(i));
    if (!joined.isEmpty() && !left.contains(segmentName(0)))
        QCOMPARE(readFile(path("cam0_5.ts")), joined);
    if (left.contains(QStringLiteral("cam0_5.mp4")))
        QCOMPARE(copiedIntoMp4(path("cam0_5.mp4")), joined);
    if (left.contains(QStringLiteral("cam1_2.mp4")))
        QCOMPARE(copiedIntoMp4(path("cam1_2.mp4")), sources.value(QStringLiteral("cam1_2.ts")));
}

void TestCloseRun::lockLeftByCrashIsTakenOver()
{
    QVERIFY(writeFile(path("cam0_1.ts"), QByteArray(188 * 10, 'G')));
    const QString pidFile = toolsDir + QStringLiteral("/pids");
    QVERIFY(!installStandInTool(toolsDir, QStringLiteral("append-pid %1\nsleep 60").arg(pidFile)).isEmpty());

    QProcess crashing;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), toolsDir + QDir::listSeparator() + environment.value(QStringLiteral("PATH")));
    crashing.setProcessEnvironment(environment);
    crashing.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmor_closehelper"),
                   {card, QStringLiteral("--at-file"), scratch->path() + QStringLiteral("/never")});
    QVERIFY(crashing.waitForStarted());
    QTRY_VERIFY(!readFile(pidFile).isEmpty());

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    QVERIFY(logOf(window).contains(QStringLiteral("ERROR: another VELMOR window is converting ")));

    crashing.kill();
    QVERIFY(crashing.waitForFinished());
    const qint64 tool = readFile(pidFile).trimmed().toLongLong();
    killProcess(tool);
    QTRY_VERIFY(!processAlive(tool));

    QVERIFY(!installStandInTool(toolsDir, fakeTool(QStringLiteral("copy"))).isEmpty());
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QVERIFY(QFile::exists(path("cam0_1.mp4")));
}

QTEST_MAIN(TestCloseRun)
#include "tst_closerun.moc"
