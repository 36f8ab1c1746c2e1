// A card that fills up or turns read-only during a run: every failure line says
// what the system said, before any verdict on what was left of the file.
#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/modalboxes.h"
#include "support/scopedvariable.h"
#include "support/scratchcard.h"
#include "support/scratchmount.h"
#include "support/standintools.h"
#include "ui/mainwindow.h"

#include <QStorageInfo>

#include <optional>

using namespace runfixture;

namespace {

// The line that starts with start, or an empty string.
QString lineStarting(const QString &log, const QString &start)
{
    const int at = log.indexOf(start);
    return at < 0 ? QString() : log.mid(at, log.indexOf(QLatin1Char('\n'), at) - at);
}

} // namespace

class TestDiskFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullDisk();
    void cardTurnsReadOnly();
    void runLogCutShort_data();
    void runLogCutShort();

private:
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }

    std::optional<ScratchCard> scratch;
    ScratchMount *mount = nullptr;
    QString card;
};

void TestDiskFaults::init()
{
    scratch.emplace(QStringLiteral("card"));
    QVERIFY(scratch->isValid());
    card = scratch->card();
    mount = new ScratchMount(card, 2 * 1024 * 1024);
    if (!mount->isMounted())
        QSKIP(qPrintable(QStringLiteral("a small file system of its own needs the right to mount a tmpfs: ")
                         + mount->error()));
}

void TestDiskFaults::cleanup()
{
    delete mount;
    mount = nullptr;
    scratch.reset();
}

void TestDiskFaults::fullDisk()
{
    QVERIFY(makeTransportStream(path("cam0_1.ts"), 3.0));
    QVERIFY(makeRawAudio(path("audio1.raw"), 2.5));
    const QByteArray source = readFile(path("cam0_1.ts"));
    // Room for a little of each output, not for all of any.
    QVERIFY(fillDiskLeaving(path("filler"), 32 * 1024));
    QVERIFY(QStorageInfo(card).bytesAvailable() <= 32 * 1024);

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    const QString video = lineStarting(log, QStringLiteral("Failed to convert cam0_1.ts - "));
    const QString audio = lineStarting(log, QStringLiteral("Failed to convert audio1.raw - "));
    for (const QString &line : {video, audio}) {
        QVERIFY2(line.contains(QStringLiteral(": No space left on device")), qPrintable(log));
        // The cause first: nothing about durations or sizes before it.
        QVERIFY2(line.indexOf(QStringLiteral("No space left")) < line.indexOf(QStringLiteral(" the mp4 "))
                     || !line.contains(QStringLiteral(" the mp4 ")),
                 qPrintable(line));
        QVERIFY2(line.indexOf(QStringLiteral("No space left")) < line.indexOf(QStringLiteral(" the wav "))
                     || !line.contains(QStringLiteral(" the wav ")),
                 qPrintable(line));
    }
    QCOMPARE(log.count(QStringLiteral("Failed to convert ")), 2);
    QCOMPARE(statusOf(window), QStringLiteral("2 Failures!"));
    QCOMPARE(readFile(path("cam0_1.ts")), source);
    QVERIFY(!QFile::exists(path("cam0_1.mp4")));
    QVERIFY(!QFile::exists(path("audio1.wav")));
    QCOMPARE(partialsIn(card), QStringList());
}

// Read-only from the removal question on: the segments and the conversions each
// fail with the system's reason, and the existing WAV is kept.
void TestDiskFaults::cardTurnsReadOnly()
{
    const QString recording = scratch->filePath(QStringLiteral("recording.ts"));
    QVERIFY(makeTransportStream(recording, 2.0));
    const QStringList segments{"cam0_logger_1_0.ts", "cam0_logger_1_1.ts"};
    QVERIFY(splitTransportStream(recording, {path(segments.at(0)), path(segments.at(1))}));
    QVERIFY(makeRawAudio(path("audio1.raw"), 1.0));
    QVERIFY(writeFile(path("audio1.wav"), "old"));

    MainWindow window;
    window.show();
    // Delete the segments: Yes; overwrite the WAV: Yes.
    ModalBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Yes});
    answerer.beforeAnswer = [&](QMessageBox *) {
        if (answerer.seen.size() == 1)
            QVERIFY(mount->makeReadOnly());
    };
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    QCOMPARE(answerer.seen.size(), 2);
    for (const QString &segment : segments) {
        QVERIFY2(log.contains(QStringLiteral("Could not remove ") + segment + QStringLiteral(": Read-only file system\n")),
                 qPrintable(log));
        QVERIFY(QFile::exists(path(segment)));
    }
    // The earlier WAV stays as it was: its replacement could not be written.
    QVERIFY2(log.contains(QStringLiteral("Converting audio1.raw to wav\n"
                                         "Failed to convert audio1.raw - ffmpeg: Read-only file system\n")),
             qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("Removing existing file: ")));
    QVERIFY2(log.contains(QStringLiteral("Failed to convert cam0_1.ts - ffmpeg: Read-only file system\n")),
             qPrintable(log));
    QCOMPARE(readFile(path("audio1.wav")), QByteArray("old"));
    QCOMPARE(statusOf(window), QStringLiteral("4 Failures!"));
}

void TestDiskFaults::runLogCutShort_data()
{
    QTest::addColumn<qint64>("room"); // left on the disk of the run logs

    QTest::newRow("no room for its header") << qint64(0);
    QTest::newRow("room for a part of it") << qint64(4096);
}

// The disk of the logs fills up, not the card's: the run's verdict stays as it
// is, and the window says where the log file stops.
void TestDiskFaults::runLogCutShort()
{
    QFETCH(qint64, room);
    // Long names make long lines: the log outgrows the room within a few files.
    QStringList names;
    for (int i = 0; i < 24; ++i) {
        names << QStringLiteral("cam0_%1%2.ts").arg(QString(200, QLatin1Char('x'))).arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(writeFile(path(names.last()), QByteArray(188 * 10, 'G')));
    }
    const QString tools = scratch->filePath(QStringLiteral("tools"));
    QVERIFY(QDir().mkpath(tools));
    QVERIFY(!installStandInTool(tools, runfixture::fakeTool(QStringLiteral("copy"))).isEmpty());
    const QString data = scratch->filePath(QStringLiteral("data"));
    const QString logs = data + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral("/logs");
    QVERIFY(QDir().mkpath(data));
    ScratchMount dataMount(data, 256 * 1024);
    QVERIFY2(dataMount.isMounted(), qPrintable(dataMount.error()));
    QVERIFY(QDir().mkpath(logs));
    QVERIFY(fillDiskLeaving(data + QStringLiteral("/filler"), room));

    MainWindow window;
    window.show();
    {
        const ScopedVariable dataVariable("XDG_DATA_HOME", QFile::encodeName(data));
        withPathPrepended(tools, [&] { RUN_FOLDER(window, card); });
    }
    const QString log = fullLogOf(window);

    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QVERIFY(log.endsWith(QStringLiteral("Converting ") + names.last() + QStringLiteral(" to mp4\n"
                                                                                     "\nProcessing completed with no errors\n")));
    QCOMPARE(log.count(QStringLiteral("NOTE: this run's log")), room == 0 ? 1 : 2);
    if (room == 0) {
        QVERIFY2(log.contains(QStringLiteral("NOTE: this run's log cannot be kept in ") + logs
                              + QStringLiteral(" - No space left on device; the run goes on without it\n")),
                 qPrintable(log));
        QCOMPARE(QDir(logs).entryList(QDir::Files), QStringList());
        return;
    }
    const QString keptNote = QStringLiteral("NOTE: this run's log is kept in ");
    const int keptAt = log.indexOf(keptNote);
    QVERIFY2(keptAt >= 0, qPrintable(log));
    const QString logFile = log.mid(keptAt + keptNote.size(), log.indexOf(QLatin1Char('\n'), keptAt) - keptAt - keptNote.size());
    const QString cutNote = QStringLiteral("NOTE: this run's log file ") + logFile
        + QStringLiteral(" stops here - No space left on device; the rest of this run is only in this window\n");
    const int cutAt = log.indexOf(cutNote);
    QVERIFY2(cutAt > keptAt, qPrintable(log));
    // The file holds the window's log up to the note, less what did not fit, and nothing after it.
    const QString kept = QString::fromUtf8(readFile(logFile));
    const int headerEnd = kept.indexOf(QString(70, QLatin1Char('-')) + QLatin1Char('\n')) + 71;
    QVERIFY(headerEnd > 71);
    const QString body = kept.mid(headerEnd);
    QVERIFY2(!body.isEmpty() && log.left(cutAt).startsWith(body), qPrintable(kept));
    QVERIFY2(body.size() < cutAt, qPrintable(kept));
    QVERIFY(!kept.contains(QStringLiteral("Verdict:")));
}

QTEST_MAIN(TestDiskFaults)
#include "tst_diskfaults.moc"
