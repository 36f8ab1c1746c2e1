// A card that fills up or turns read-only during a run: every failure line says
// what the system said, before any verdict on what was left of the file.
#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/modalboxes.h"
#include "support/scratchmount.h"
#include "ui/mainwindow.h"

#include <QStorageInfo>
#include <QTemporaryDir>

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

private:
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }

    QTemporaryDir *scratch = nullptr;
    ScratchMount *mount = nullptr;
    QString card;
};

void TestDiskFaults::init()
{
    scratch = new QTemporaryDir;
    QVERIFY(scratch->isValid());
    card = scratch->filePath(QStringLiteral("card"));
    QVERIFY(QDir().mkpath(card));
    mount = new ScratchMount(card, 2 * 1024 * 1024);
    if (!mount->isMounted())
        QSKIP(qPrintable(QStringLiteral("a small file system of its own needs the right to mount a tmpfs: ")
                         + mount->error()));
}

void TestDiskFaults::cleanup()
{
    delete mount;
    mount = nullptr;
    delete scratch;
    scratch = nullptr;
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

// Read-only from the removal question on: the segments, the existing WAV and the
// conversion each fail with the system's reason.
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
    QVERIFY2(log.contains(QStringLiteral("Could not remove existing file: ") + path("audio1.wav")
                          + QStringLiteral(": Read-only file system - skipping\n")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Failed to convert cam0_1.ts - ffmpeg: Read-only file system\n")),
             qPrintable(log));
    QCOMPARE(readFile(path("audio1.wav")), QByteArray("old"));
    QCOMPARE(statusOf(window), QStringLiteral("4 Failures!"));
}

QTEST_MAIN(TestDiskFaults)
#include "tst_diskfaults.moc"
