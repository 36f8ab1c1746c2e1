#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/modalboxes.h"
#include "support/scopedvariable.h"
#include "support/scratchcard.h"
#include "support/standintools.h"
#include "ui/mainwindow.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>

#ifdef VELMOR_LAUNCHER_ENTRY
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

#include <optional>

using namespace runfixture;

namespace {

#ifdef VELMOR_LAUNCHER_ENTRY
// Collects the launcher-entry updates seen on the session bus.
class LauncherEntryListener : public QObject
{
    Q_OBJECT

public:
    struct Update
    {
        QString applicationUri;
        QVariantMap properties;
    };

    bool listen()
    {
        // A connection with a name of its own is separate from the shared sessionBus() one. The
        // empty service and path match any sender and object, so the interface and signal name
        // alone select what arrives.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
        return bus.isConnected()
            && bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                           QStringLiteral("Update"), this, SLOT(received(QDBusMessage)));
    }

    QList<Update> updates;

public slots:
    void received(const QDBusMessage &message)
    {
        // A signal without exactly two arguments is dropped. The property map comes off the bus
        // still marshalled, as a QDBusArgument, which is why it goes through qdbus_cast and not
        // toMap().
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() == 2)
            updates << Update{arguments.at(0).toString(), qdbus_cast<QVariantMap>(arguments.at(1))};
    }
};

// A session bus that takes every connection and never says a word on any.
class SilentBus
{
public:
    // The socket is non-blocking so that connections() can empty the queue and return, instead of
    // waiting for a client that never comes. Any failure here leaves listening false, which the
    // test reads through isListening().
    explicit SilentBus(const QString &path)
        : descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The name must leave room for its terminating zero, which the zeroed address supplies:
        // with the 108 bytes sun_path has on Linux, a name of 107 bytes is taken and one of 108 is
        // refused.
        if (descriptor < 0 || name.size() >= int(sizeof(address.sun_path)))
            return;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        // Once listen() succeeds the kernel completes up to about 16 waiting connections by
        // itself, so a client can connect while this thread is busy with a run and nobody calls
        // accept.
        listening = ::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0
            && ::listen(descriptor, 16) == 0;
    }

    ~SilentBus()
    {
        // Accepted connections are closed only here: closing one earlier would tell the client
        // that the bus had gone, which is a different case from a bus that stays silent.
        for (const int connection : qAsConst(accepted))
            ::close(connection);
        if (descriptor >= 0)
            ::close(descriptor);
    }

    // A copy would close the same descriptors a second time.
    SilentBus(const SilentBus &) = delete;
    SilentBus &operator=(const SilentBus &) = delete;

    bool isListening() const { return listening; }

    // The connections made so far; each stays open and unanswered.
    int connections()
    {
        // Takes whatever is queued until accept4 fails, normally because nothing is left. The list
        // keeps growing, so the result is the total since the bus was made, not the number since
        // the last call.
        for (int connection; (connection = ::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            accepted << connection;
        return accepted.size();
    }

private:
    const int descriptor;
    bool listening = false;
    QList<int> accepted;
};
#endif

// Reads the percentage that directly follows a middle dot, so the numbers in "file 2 of 3" are
// passed over: "Converting cam1_3.ts · file 2 of 3 · 41%" gives 41. A text without one gives -1,
// which fails the callers' lower bounds.
int percentIn(const QString &statusText)
{
    static const QRegularExpression percent(QStringLiteral("\u00b7 (\\d+)%"));
    const QRegularExpressionMatch match = percent.match(statusText);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

struct SeenStatus
{
    // Milliseconds since just before the run was started, used to check that no time left is shown
    // too early.
    qint64 atMs;
    QString text;
};

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so the members
// below, apart from realFfmpeg, are replaced every time and no test sees another's files.
class TestRunProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void logFileHoldsWholeRunWithFailures();
    void statusBarFollowsSlowedRun();
    void audioOnlyCardCountsItsOwnBytes();
#ifdef VELMOR_LAUNCHER_ENTRY
    void launcherEntryFollowsRun();
    void silentSessionBusHoldsNothing_data();
    void silentSessionBusHoldsNothing();
    void programEndsBesideSilentSessionBus();
#endif
    void unwritableLogFolderIsNoted();

private:
    // A split run of three segments and two whole recordings, converted by a
    // stand-in that writes each MP4 in eight steps, and one raw audio file.
    void makeSlowedCard();
    void runSlowed(MainWindow &window);

    QString realFfmpeg;
    std::optional<ScratchCard> scratch;
    QString card;
    QString toolsDir;
    QString dataHome;
};

void TestRunProgress::initTestCase()
{
    realFfmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QVERIFY2(!realFfmpeg.isEmpty(), "these tests need the real ffmpeg on PATH");
}

void TestRunProgress::init()
{
    // The card's name matters: the log file's name is expected to contain CARD01.
    scratch.emplace(QStringLiteral("CARD01"), true);
    QVERIFY(scratch->isValid());
    card = scratch->card();
    toolsDir = scratch->tools();
    // Only the path is set here, nothing is created: unwritableLogFolderIsNoted() puts a plain
    // file in this place.
    dataHome = scratch->path() + QStringLiteral("/data");
}

void TestRunProgress::cleanup()
{
    scratch.reset();
}

void TestRunProgress::makeSlowedCard()
{
    // Made beside the card, not on it, or the run would find a fourth video to convert. The three
    // segments join into cam0_5.ts, which with the two recordings below gives the "of 3" in the
    // status texts.
    const QString recording = scratch->path() + QStringLiteral("/recording.ts");
    QVERIFY(makeTransportStream(recording, 3.0));
    QVERIFY(splitTransportStream(recording, {card + QStringLiteral("/cam0_logger_5_0.ts"),
                                             card + QStringLiteral("/cam0_logger_5_1.ts"),
                                             card + QStringLiteral("/cam0_logger_5_2.ts")}));
    QVERIFY(makeTransportStream(card + QStringLiteral("/cam1_3.ts"), 3.0));
    QVERIFY(makeTransportStream(card + QStringLiteral("/cam2_7.ts"), 3.0));
    QVERIFY(makeRawAudio(card + QStringLiteral("/audio1.raw"), 1.0));
    // The audio's WAV made beforehand by the real tool, so the stand-in only hands it over.
    const QString wav = scratch->path() + QStringLiteral("/audio1.wav");
    // Raw audio has no header, so its format has to be given before -i: signed 16-bit
    // little-endian samples, 16000 a second, one channel.
    QProcess wavMaker;
    wavMaker.start(realFfmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-f"), QStringLiteral("s16le"),
                                QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-ac"), QStringLiteral("1"),
                                QStringLiteral("-i"), card + QStringLiteral("/audio1.raw"), wav});
    QVERIFY(wavMaker.waitForFinished(60000));
    QCOMPARE(wavMaker.exitCode(), 0);
    // Each video conversion writes its output in eight steps, so its share can be followed.
    QString script = QStringLiteral("mp4-duration 00:00:03.00\n"
                                    "on probe\n"
                                    "stderr Duration: 00:00:03.00, start: 0.000000, bitrate: 8 kb/s\n"
                                    "exit 1\n"
                                    "on convert *.raw\n"
                                    "copy-from %1\n"
                                    "on convert\n").arg(wav);
    // The steps run from "copy 12.5%" to "copy 100%" with 0.3 s after each, about 2.4 s a video.
    // Three videos take some 7.2 s, which carries the run past the 5 s before which no time left
    // may be shown.
    for (int step = 1; step <= 8; ++step)
        script += QStringLiteral("copy %1%\nsleep 0.3\n").arg(step * 12.5);
    QVERIFY(!installStandInTool(toolsDir, script).isEmpty());
}

void TestRunProgress::runSlowed(MainWindow &window)
{
    // The click turns fully automatic on; a run with the box left alone is logged as "Fully
    // Automatic: off".
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });
}

// Records each status text with its time during a slowed run, then checks the wording, that the
// percentage never falls, the order of the files, and when a time left first appears.
void TestRunProgress::statusBarFollowsSlowedRun()
{
    makeSlowedCard();
    const ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(dataHome));
    MainWindow window;
    window.show();
    auto *const statusBar = child<QStatusBar>(window, "statusbar");
    QList<SeenStatus> seen;
    QElapsedTimer sinceStart;
    connect(statusBar, &QStatusBar::messageChanged, this, [&](const QString &text) {
        seen << SeenStatus{sinceStart.elapsed(), text};
    });
    sinceStart.start();
    runSlowed(window);

    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QCOMPARE(statusBar->currentMessage(), QString());
    QVERIFY(!seen.isEmpty());
    // The run ends by clearing the status bar. That empty text is taken off the list, because the
    // pattern below would refuse it.
    QCOMPARE(seen.last().text, QString());
    seen.removeLast();

    // Matches for instance "Converting cam1_3.ts · file 2 of 3 · 41% · about 9 s left". Groups 1,
    // 2, 4 and 5 name the item, and group 6 is empty while no time left is shown.
    static const QRegularExpression shape(QStringLiteral(
        "^(Joining|Converting) (\\S+) \u00b7 (run|file) (\\d+) of (\\d+) \u00b7 \\d+%"
        "( \u00b7 (a few seconds|about \\d+ s|about \\d+ min) left)?$"));
    QStringList items;
    int lastPercent = 0;
    QMap<QString, QSet<int>> percentsWhileConverting;
    bool timeLeftShown = false;
    for (const SeenStatus &status : qAsConst(seen)) {
        const QRegularExpressionMatch match = shape.match(status.text);
        QVERIFY2(match.hasMatch(), qPrintable(status.text));
        const int percent = percentIn(status.text);
        // One percentage covers the whole run, so it may stand still but not drop, not even when
        // joining gives way to converting or one file to the next.
        QVERIFY2(percent >= lastPercent, qPrintable(QStringLiteral("%1 after %2%").arg(status.text).arg(lastPercent)));
        lastPercent = percent;
        const QString item = match.captured(1) + QLatin1Char(' ') + match.captured(2) + QLatin1Char(' ')
            + match.captured(4) + QLatin1Char('/') + match.captured(5);
        // Only a change of item is added, so repeated texts for a file collapse into one entry,
        // while a return to an earlier file would show up as an extra one and fail the comparison
        // below.
        if (items.isEmpty() || items.last() != item)
            items << item;
        // A set, so that only different percentages count. A bar that moved just at the start of
        // each file would leave a single value here, short of the three asked for below.
        percentsWhileConverting[item] << percent;
        if (!match.captured(6).isEmpty()) {
            // Only once there is a pace to go by.
            QVERIFY2(status.atMs >= 5000, qPrintable(QStringLiteral("%1 at %2 ms").arg(status.text).arg(status.atMs)));
            timeLeftShown = true;
        }
    }
    QCOMPARE(items, QStringList({QStringLiteral("Joining cam0_5.ts 1/1"), QStringLiteral("Converting cam0_5.ts 1/3"),
                                 QStringLiteral("Converting cam1_3.ts 2/3"), QStringLiteral("Converting cam2_7.ts 3/3"),
                                 QStringLiteral("Converting audio1.raw 1/1")}));
    // The MP4 being written is followed as it grows, not only from file to file.
    QVERIFY2(percentsWhileConverting.value(QStringLiteral("Converting cam1_3.ts 2/3")).size() >= 3,
             qPrintable(QString::number(percentsWhileConverting.value(QStringLiteral("Converting cam1_3.ts 2/3")).size())));
    // The last text before the bar is cleared need not say 100%.
    QVERIFY(lastPercent >= 80);
    QVERIFY(timeLeftShown);
}

// Without video the audio stage is the whole run: its second of two equal files
// starts half way, not a quarter of the way in.
void TestRunProgress::audioOnlyCardCountsItsOwnBytes()
{
    QVERIFY(makeRawAudio(card + QStringLiteral("/mic_1.raw"), 2.0));
    QVERIFY(makeRawAudio(card + QStringLiteral("/mic_2.raw"), 2.0));
    const ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(dataHome));
    MainWindow window;
    window.show();
    QStringList seen;
    connect(child<QStatusBar>(window, "statusbar"), &QStatusBar::messageChanged, this,
            [&seen](const QString &text) { seen << text; });
    RUN_FOLDER(window, card);
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));

    // The first text for mic_2.raw is the one wanted, as later ones would have risen above its
    // starting point. Two equal files put that start at 50%; the check allows 49 for rounding.
    const auto second = std::find_if(seen.cbegin(), seen.cend(), [](const QString &text) {
        return text.startsWith(QStringLiteral("Converting mic_2.raw \u00b7 file 2 of 2 \u00b7 "));
    });
    QVERIFY2(second != seen.cend(), qPrintable(seen.join(QLatin1Char('\n'))));
    QVERIFY2(percentIn(*second) >= 49, qPrintable(*second));
}

#ifdef VELMOR_LAUNCHER_ENTRY
// Listens before the run starts, since a bus does not keep signals for late subscribers. They are
// delivered through the event loop, hence the wait for the closing update; one without
// "progress-visible" counts as still visible there.
void TestRunProgress::launcherEntryFollowsRun()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("run under dbus-run-session, which gives the test a private session bus");
    LauncherEntryListener listener;
    QVERIFY(listener.listen());
    makeSlowedCard();
    const ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(dataHome));
    MainWindow window;
    window.show();
    runSlowed(window);
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));

    // The last update ends the progress.
    QTRY_VERIFY2(!listener.updates.isEmpty()
                     && !listener.updates.last().properties.value(QStringLiteral("progress-visible"), true).toBool(),
                 qPrintable(QString::number(listener.updates.size())));
    QList<double> progress;
    for (const LauncherEntryListener::Update &update : qAsConst(listener.updates)) {
        QCOMPARE(update.applicationUri, QStringLiteral("application://velmor.desktop"));
        // Updates that hide the progress, or do not mention its visibility, are left out: only
        // values meant to be shown are compared.
        if (update.properties.value(QStringLiteral("progress-visible")).toBool())
            progress << update.properties.value(QStringLiteral("progress")).toDouble();
    }
    QVERIFY2(progress.size() >= 5, qPrintable(QString::number(progress.size())));
    // Stricter than the status bar's check: an update repeating the previous value fails too. As
    // the values rise throughout, checking the first against 0 and the last against 1 bounds them
    // all.
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY2(progress.at(i) > progress.at(i - 1), qPrintable(QStringLiteral("%1 after %2").arg(progress.at(i)).arg(progress.at(i - 1))));
    QVERIFY(progress.first() >= 0.0);
    QVERIFY(progress.last() <= 1.0);
}

void TestRunProgress::silentSessionBusHoldsNothing_data()
{
    // Whether the silent bus is named in DBUS_SESSION_BUS_ADDRESS, and how many connections it
    // must have received after two runs.
    QTest::addColumn<bool>("announced");
    QTest::addColumn<int>("connections");

    // Asked once, then left alone for the rest of the session.
    QTest::newRow("named by the session's address") << true << 1;
    // Only the address counts: a socket that the D-Bus library would find by
    // itself is not looked for, and no bus is started for want of one.
    QTest::newRow("only in the runtime folder") << false << 0;
}

// A bus that takes connections and never says a word: the window's runs reach
// their verdicts all the same.
void TestRunProgress::silentSessionBusHoldsNothing()
{
    QFETCH(bool, announced);
    QFETCH(int, connections);
    // The socket is called "bus" and its folder becomes XDG_RUNTIME_DIR, which is where D-Bus
    // clients look when no address is given. The second row depends on this name.
    const QString busPath = scratch->path() + QStringLiteral("/bus");
    SilentBus silentBus(busPath);
    QVERIFY(silentBus.isListening());
    // The variables are set before the window exists, so nothing it does can see the real
    // session's bus.
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS",
                                 announced ? QFile::encodeName(QStringLiteral("unix:path=") + busPath) : QByteArray());
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(scratch->path()));
    const ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(dataHome));
    QVERIFY(makeTransportStream(card + QStringLiteral("/cam0_12.ts"), 2.0));
    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();

    // The second run is what shows that a silent bus is not asked again: one connection for each
    // run would make two where the first row expects one.
    for (int run = 1; run <= 2; ++run) {
        RUN_FOLDER(window, card);
        QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    }
    // Connections still queued in the kernel are counted as well, so an attempt made at any point
    // in the two runs shows.
    QCOMPARE(silentBus.connections(), connections);
}

// The same in a program of its own, which must also come to its end.
void TestRunProgress::programEndsBesideSilentSessionBus()
{
    // Starts this same test executable with just the one test function, which goes through both
    // its data rows. A hang while the process shuts down could not be seen from inside it; here it
    // shows as a timeout.
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("silentSessionBusHoldsNothing")});
    const bool ended = program.waitForFinished(120000);
    // Read before the kill, so that a child that hung still leaves its output for the failure
    // message.
    const QByteArray output = program.readAll();
    if (!ended)
        program.kill();
    QVERIFY2(ended, output.constData());
    // The exit code means something only after a normal exit, so a crash is checked for
    // separately.
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, output.constData());
}
#endif

// Runs the same card twice in one window and compares each log file, line by line, with what the
// window showed for that run.
void TestRunProgress::logFileHoldsWholeRunWithFailures()
{
    QVERIFY(makeTransportStream(card + QStringLiteral("/cam0_12.ts"), 2.0));
    // Four thousand letters are no transport stream, so this file fails to convert and accounts
    // for the "1 Failures!" of each run.
    QVERIFY(writeFile(card + QStringLiteral("/cam0_44.ts"), QByteArray(4000, 'x')));
    QVERIFY(makeRawAudio(card + QStringLiteral("/audio1.raw"), 0.5));
    const ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(dataHome));
    ModalBoxAnswerer answerer;
    MainWindow window;
    window.show();
    // With the multiline option ^ and $ match at every line, so the note is found in the middle of
    // the log and its path ends with its line.
    static const QRegularExpression noteLine(QStringLiteral("^NOTE: this run's log is kept in (.*)$"),
                                             QRegularExpression::MultilineOption);
#ifdef Q_OS_WIN
    // The shell's known folder, which XDG_DATA_HOME does not move.
    const QString expectedFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/logs/");
#else
    const QString expectedFolder = dataHome + QLatin1Char('/') + QCoreApplication::applicationName()
        + QStringLiteral("/logs/");
#endif
    QString toolVersion;
    QStringList logPaths;

    // A run learns the tool's version from its first conversion, unless an earlier
    // run of the same tool in this process did; the second run names it at once.
    for (int run = 1; run <= 2; ++run) {
        // The window's log goes on from run to run; the length beforehand marks where this run's
        // part begins.
        const int runStart = fullLogOf(window).size();
        RUN_FOLDER(window, card);
        QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));

        const QString windowLog = fullLogOf(window).mid(runStart);
        QCOMPARE(windowLog.count(QStringLiteral("NOTE: this run's log")), 1);
        const QRegularExpressionMatch note = noteLine.match(windowLog);
        QVERIFY2(note.hasMatch(), qPrintable(windowLog));
        const QString logPath = QDir::fromNativeSeparators(note.captured(1));
        QVERIFY2(logPath.startsWith(expectedFolder), qPrintable(logPath));
        // Two runs can start within the same second, so a number after the card's name is
        // accepted, as in 2026-05-04_10-00-00_CARD01-2.log. The next check insists that the paths
        // differ.
        QVERIFY2(QFileInfo(logPath).fileName().contains(QRegularExpression(
                     QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_CARD01(-\\d+)?\\.log$"))),
                 qPrintable(logPath));
        QVERIFY(!logPaths.contains(logPath));
        logPaths << logPath;
        QVERIFY(windowLog.contains(QStringLiteral("Failed to convert cam0_44.ts")));

        // The file ends in a newline, so the split leaves an empty last entry: the verdict is
        // second from the end, and a tool version given at the end is third from it.
        const QStringList fileLines = QString::fromUtf8(readTextFile(logPath)).split(QLatin1Char('\n'));
        QVERIFY(fileLines.size() > 6);
        QCOMPARE(fileLines.at(0), QStringLiteral("VELMOR version: 2.1.0"));
        QCOMPARE(fileLines.at(1), QStringLiteral("Folder: ") + shown(card));
        // The tool as the system spells its path, backslashes on Windows.
        QCOMPARE(fileLines.at(2), QStringLiteral("Tool: ") + QDir::toNativeSeparators(realFfmpeg));
        QCOMPARE(fileLines.at(4), QStringLiteral("Fully Automatic: off"));
        QCOMPARE(fileLines.at(5), QString(70, QLatin1Char('-')));
        QString tail = QStringLiteral("Verdict: 1 Failures!\n");
        const bool learnedAtEnd =
            fileLines.at(3) == QStringLiteral("Tool version: not known yet - given at the end, from its first conversion");
        if (learnedAtEnd) {
            // Only the first run may still be without the version; by the second it must stand in
            // the header.
            QCOMPARE(run, 1);
            const QString learned = fileLines.value(fileLines.size() - 3);
            QVERIFY2(learned.startsWith(QStringLiteral("Tool version: ffmpeg version ")), qPrintable(learned));
            // "Tool version: " is 14 characters long; the rest is kept to compare with the second
            // run's header.
            toolVersion = learned.mid(14);
            tail.prepend(learned + QLatin1Char('\n'));
        } else {
            QVERIFY2(fileLines.at(3).startsWith(QStringLiteral("Tool version: ffmpeg version ")),
                     qPrintable(fileLines.at(3)));
            // Where the first run already knew the version, toolVersion is empty and only the
            // line's beginning is checked.
            if (run == 2 && !toolVersion.isEmpty())
                QCOMPARE(fileLines.at(3), QStringLiteral("Tool version: ") + toolVersion);
        }
        // After the six header lines the file must hold exactly the window's text for this run,
        // the note about the log included, and then the closing lines.
        QCOMPARE(fileLines.mid(6).join(QLatin1Char('\n')), windowLog + tail);
    }
}

// A log that cannot be kept costs one note and nothing else: the run still succeeds and writes its
// MP4.
void TestRunProgress::unwritableLogFolderIsNoted()
{
#ifdef Q_OS_WIN
    QSKIP("the data folder is the shell's known folder on Windows; XDG_DATA_HOME cannot move it onto a file");
#endif
    QVERIFY(makeTransportStream(card + QStringLiteral("/cam0_12.ts"), 2.0));
    // A file where the data folder should be: no log folder can be made in it.
    QVERIFY(writeFile(dataHome, "x"));
    // Set only after the file is in place, and before the window is made.
    const ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(dataHome));
    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);

    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    const QString log = fullLogOf(window);
    const QString hyphenLine(70, QLatin1Char('-'));
    const QStringList lines = log.split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 3);
    QCOMPARE(lines.at(0), hyphenLine);
    QCOMPARE(lines.at(1), QStringLiteral("Processing directory: ") + shown(card));
    // Only the beginning is compared, as the line may go on after the folder's name.
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("NOTE: this run's log cannot be kept in ")
                                    + QDir::toNativeSeparators(dataHome)),
             qPrintable(lines.at(2)));
    QCOMPARE(log.count(QStringLiteral("NOTE: this run's log")), 1);
    QCOMPARE(logOf(window), log);
    QVERIFY(log.endsWith(QStringLiteral("Converting cam0_12.ts to mp4\n\nProcessing completed with no errors\n")));
    QVERIFY(QFile::exists(card + QStringLiteral("/cam0_12.mp4")));
}

// The classes with Q_OBJECT are defined in this source file and not in a header, so their moc
// output has to be included after them.
QTEST_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
