/*
 * Drives the window through real ffmpeg runs on folders and files with awkward names, then
 * compares the questions, log, status, folder contents and media with what is expected. Stock
 * media is made once and copied into a scratch folder that is new for every data row, so a run may
 * delete or overwrite files without touching the next row. A test fills that folder, drops a file
 * on the window to select it, presses the convert button and waits for it to be enabled again.
 * Where questions are expected, the object that answers them has to exist before the button is
 * pressed.
 */
#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/modalboxes.h"

#include "ui/mainwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUrl>

using namespace runfixture;

namespace {

// What the file system takes for one name, in bytes; Linux's usual file systems all say 255.
constexpr int nameLimitBytes = 255;

// The log and the joined file's name read these as camera 0, run 3, segments 0 to 2, which become
// cam0_3.ts.
const QStringList segmentNames{QStringLiteral("cam0_logger_3_0.ts"), QStringLiteral("cam0_logger_3_1.ts"),
                               QStringLiteral("cam0_logger_3_2.ts")};

// Counts bytes in the encoding used for file names, which follows the locale: in UTF-8 "日" counts
// as 3, although its QString size is 1.
int nameBytes(const QString &name)
{
    return QFile::encodeName(name).size();
}

// A name of exactly the given bytes, mostly three-byte letters, so that a length
// counted in characters would be far off.
QString nameOfBytes(int bytes, const QString &suffix)
{
    // In UTF-8 this start takes 8 bytes. With a 12-byte suffix and a target of 255, 78 three-byte
    // letters bring the name to 254 and one "x" fills the last byte. The start and suffix together
    // must not exceed the target, as nothing is cut off.
    QString name = QStringLiteral("Ñandú_");
    while (nameBytes(name + QStringLiteral("日") + suffix) <= bytes)
        name += QStringLiteral("日");
    // Single-byte letters close the gap of one or two bytes that another three-byte letter would
    // overshoot.
    while (nameBytes(name + suffix) < bytes)
        name += QLatin1Char('x');
    return name + suffix;
}

// Cuts at the first dot, so the test names hold no dot before their extension.
QString baseOf(const QString &name)
{
    return QFileInfo(name).baseName();
}

// Chooses the folder as a user does: a file of it dragged in from the file manager,
// which hands over its URL percent-encoded.
void dropFileOf(MainWindow &window, const QString &filePath)
{
    QMimeData mime;
    // The raw list is set instead of QUrl objects, so the window has to decode it: a folder "100%2
    // done" arrives as "100%252%20done".
    mime.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(filePath).toEncoded() + "\r\n");
    // The events keep a pointer to the mime data, which therefore has to outlive both of them;
    // sendEvent delivers each before it returns.
    QDragEnterEvent enter(QPoint(10, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(10, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
}

// The enabled button is the sign that the run is over. A timeout records the failure and leaves
// this helper, not the calling test.
void pressConvertAndWait(MainWindow &window)
{
    QPushButton *const startButton = child<QPushButton>(window, "startButton");
    startButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(startButton->isEnabled(), 120000);
}

// Hidden entries are listed too, so a leftover file shows up in the comparison. The order ignores
// case, as the expected lists are sorted the same way.
QStringList sortedEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name | QDir::IgnoreCase);
}

} // namespace

class TestOddNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void everyStage_data();
    void everyStage();
    void nameLengthLimit_data();
    void nameLengthLimit();

private:
    // Usable once initTestCase has created the stock folder.
    QString stock(const QString &name) const { return stockDir->filePath(name); }

    QTemporaryDir *stockDir = nullptr; // media made once, copied under every name
    QTemporaryDir *rowDir = nullptr;   // fresh for every row
    // Lengths measured from the finished stock files, since a made stream need not last exactly as
    // long as was asked for.
    double clipSeconds = 0;
    double recordingSeconds = 0;
};

void TestOddNames::initTestCase()
{
    // A failure in this function makes Qt Test skip all the test functions, so a missing tool is
    // reported once and not per row.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(),
             "these tests need the real ffmpeg on PATH");
    // The byte counts of names depend on this codec, so it helps to explain a failure that occurs
    // on one machine.
    qInfo("locale codec: %s", QTextCodec::codecForLocale()->name().constData());
    stockDir = new QTemporaryDir;
    QVERIFY(stockDir->isValid());
    QVERIFY(makeTransportStream(stock(QStringLiteral("recording.ts")), 2.0));
    QVERIFY(makeTransportStream(stock(QStringLiteral("clip.ts")), 1.0));
    QVERIFY(makeRawAudio(stock(QStringLiteral("take.raw")), 1.0));
    recordingSeconds = probeMedia(stock(QStringLiteral("recording.ts"))).seconds;
    clipSeconds = probeMedia(stock(QStringLiteral("clip.ts"))).seconds;
    QVERIFY(recordingSeconds > 0 && clipSeconds > 0);
}

void TestOddNames::cleanupTestCase()
{
    // Deleting the object also removes the folder and the media in it.
    delete stockDir;
    stockDir = nullptr;
}

// Qt Test calls this before each data row, and cleanup after it even when the row failed.
void TestOddNames::init()
{
    rowDir = new QTemporaryDir;
    QVERIFY(rowDir->isValid());
}

void TestOddNames::cleanup()
{
    delete rowDir;
    rowDir = nullptr;
}

void TestOddNames::everyStage_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("clipName"); // converted beside the joined run
    QTest::addColumn<QString>("rawName");

    QTest::newRow("spaces") << "my SD card" << "my clip_2.ts" << "take 1.raw";
    QTest::newRow("non-ASCII") << "Kärtchen Ñandú 日本" << "Kärtchen Ñandú_日本.ts" << "Ñandú 日本.raw";
    // Passed bare on a command line, such a name would be read as an option.
    QTest::newRow("leading hyphen") << "-card" << "-clip_1.ts" << "-take 1.raw";
    // A "%2" inside a name would be replaced if the name went into a text that then had further
    // arg() calls made on it.
    QTest::newRow("percent two") << "100%2 done" << "cam%2_5.ts" << "100%2.raw";
    // 日 is three bytes: the folder's name is as long as a name can be.
    QTest::newRow("longest folder name") << QString(nameLimitBytes / 3, QChar(0x65E5)) << "clip_1.ts" << "take.raw";
}

void TestOddNames::everyStage()
{
    QFETCH(QString, folderName);
    QFETCH(QString, clipName);
    QFETCH(QString, rawName);
    const QString card = rowDir->path() + QLatin1Char('/') + folderName;
    QVERIFY(QDir().mkpath(card));
    const auto path = [&card](const QString &name) { return card + QLatin1Char('/') + name; };
    const QString mp4Name = baseOf(clipName) + QStringLiteral(".mp4");
    const QString wavName = baseOf(rawName) + QStringLiteral(".wav");

    QStringList segmentPaths;
    for (const QString &segment : segmentNames)
        segmentPaths << path(segment);
    // The segments are cut from one recording, so the joined file can be compared with it byte by
    // byte further down.
    QVERIFY(splitTransportStream(stock(QStringLiteral("recording.ts")), segmentPaths));
    QVERIFY(QFile::copy(stock(QStringLiteral("clip.ts")), path(clipName)));
    QVERIFY(QFile::copy(stock(QStringLiteral("take.raw")), path(rawName)));
    // Earlier outputs for the clip and the raw file bring up the overwrite questions. The joined
    // run has none, so cam0_3.mp4 is written without asking.
    QVERIFY(writeFile(path(mp4Name), "old mp4"));
    QVERIFY(writeFile(path(wavName), "old wav"));

    MainWindow window;
    window.show();
    dropFileOf(window, path(clipName));
    QCOMPARE(child<QLineEdit>(window, "lineEdit")->text(), card);
    // One Yes for each expected question: deleting the segments, replacing the mp4, replacing the
    // wav.
    ModalBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes});
    pressConvertAndWait(window);

    const auto overwriteQuestion = [&path](const QString &name) {
        return QStringLiteral("Overwrite Permission: There already exists a file called ") + shown(path(name))
            + QStringLiteral(" in the current directory. Overwrite?");
    };
    QStringList questions;
    for (const auto &box : qAsConst(answerer.seen))
        questions << box.title + QStringLiteral(": ") + box.text;
    // Comparing the whole list also catches a question that is missing, repeated or out of order.
    QCOMPARE(questions, (QStringList{
        QStringLiteral("Remove Original Segments: Camera 0 run 3 joined successfully from 3 segments.\n\n"
                       "Delete the original segment files?\n\nThey cannot be recovered afterwards, "
                       "and they are the only copy if this folder came straight off the SD card."),
        overwriteQuestion(mp4Name), overwriteQuestion(wavName)}));

    QStringList expectedLog{QString(70, QLatin1Char('-')), QStringLiteral("Processing directory: ") + shown(card),
                            QString(), QStringLiteral("*** Concatenating split camera files ***"),
                            QStringLiteral("Found 1 camera recording(s) to join"),
                            QString(), QStringLiteral("Processing camera 0, run 3 (3 segments)")};
    for (const QString &segment : segmentNames)
        expectedLog << QStringLiteral("Adding ") + segment + QStringLiteral(" to output stream");
    expectedLog << QStringLiteral("Completed concatenation: ") + shown(path(QStringLiteral("cam0_3.ts")));
    for (const QString &segment : segmentNames)
        expectedLog << QStringLiteral("Removing ") + segment;
    expectedLog << QString() << QStringLiteral("*** Converting ts files to mp4 ***");
    // The clip's place depends on the row: "-clip_1.ts" sorts before "cam0_3.ts", "my clip_2.ts"
    // after it.
    QStringList converted{QStringLiteral("cam0_3.ts"), clipName};
    converted.sort(Qt::CaseInsensitive); // the folder's listing order
    // An earlier output goes only as its replacement takes its name.
    for (const QString &ts : qAsConst(converted)) {
        expectedLog << QStringLiteral("Converting ") + ts + QStringLiteral(" to mp4");
        if (ts == clipName)
            expectedLog << QStringLiteral("Removing existing file: ") + shown(path(mp4Name));
    }
    // The last empty entry comes from splitting after the log's final line break.
    expectedLog << QString() << QStringLiteral("*** Converting raw files to wav ***")
                << QStringLiteral("Converting ") + rawName + QStringLiteral(" to wav")
                << QStringLiteral("Removing existing file: ") + shown(path(wavName))
                << QString() << QStringLiteral("Processing completed with no errors") << QString();
    QCOMPARE(logOf(window).split(QLatin1Char('\n')), expectedLog);
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));

    // The three segments are gone, and a partial output left behind would make the lists differ.
    QStringList expectedFiles{QStringLiteral("cam0_3.ts"), QStringLiteral("cam0_3.mp4"), clipName, mp4Name,
                              rawName, wavName};
    expectedFiles.sort(Qt::CaseInsensitive);
    QCOMPARE(sortedEntries(card), expectedFiles);

    // Sources as they were, outputs that play as long as their sources.
    QCOMPARE(readFile(path(QStringLiteral("cam0_3.ts"))), readFile(stock(QStringLiteral("recording.ts"))));
    QCOMPARE(readFile(path(clipName)), readFile(stock(QStringLiteral("clip.ts"))));
    QCOMPARE(readFile(path(rawName)), readFile(stock(QStringLiteral("take.raw"))));
    // The wav is held against the 1.0 second its raw source was made with, as that source is not
    // probed.
    const QList<QPair<QString, double>> durations{{QStringLiteral("cam0_3.mp4"), recordingSeconds},
                                                  {mp4Name, clipSeconds},
                                                  {wavName, 1.0}};
    for (const auto &expected : durations) {
        const double seconds = probeMedia(path(expected.first)).seconds;
        // Containers and codecs round lengths a little: 2.1 s for a 2.0 s source passes, 2.2 s
        // does not.
        QVERIFY2(qAbs(seconds - expected.second) < 0.15,
                 qPrintable(QStringLiteral("%1: %2 s, not %3 s").arg(expected.first).arg(seconds).arg(expected.second)));
    }
    QCOMPARE(probeMedia(path(wavName)).sampleRate, 16000);
}

void TestOddNames::nameLengthLimit_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("outputExtension");

    // The tool writes "<base>.mp4.partial" or "<base>.wav.partial": 12 bytes more than the base.
    const QString partialSuffix = QStringLiteral(".xxx.partial");
    // At 255 bytes the base has 243 and the partial name just fits. At 256 the base has 244: the
    // source and the final output, at most 248 bytes, still fit, and the partial name alone is too
    // long.
    for (int partialBytes : {nameLimitBytes, nameLimitBytes + 1}) {
        // chopped() counts characters, which equals bytes here because the suffix is plain ASCII.
        const QString base = nameOfBytes(partialBytes, partialSuffix).chopped(partialSuffix.size());
        QTest::addRow("ts, .mp4.partial of %d bytes", partialBytes) << base + QStringLiteral(".ts") << ".mp4";
        QTest::addRow("raw, .wav.partial of %d bytes", partialBytes) << base + QStringLiteral(".raw") << ".wav";
    }
}

void TestOddNames::nameLengthLimit()
{
    QFETCH(QString, sourceName);
    QFETCH(QString, outputExtension);
    const QString card = rowDir->path();
    const QString source = card + QLatin1Char('/') + sourceName;
    const QString partialName = baseOf(sourceName) + outputExtension + QStringLiteral(".partial");
    const bool fits = nameBytes(partialName) <= nameLimitBytes;

    // Only meaningful where the file system refuses longer names.
    QFile tooLong(card + QLatin1Char('/') + nameOfBytes(nameLimitBytes + 1, QString()));
    // A refused open creates no file, so the folder listing at the end is not disturbed.
    if (tooLong.open(QIODevice::WriteOnly))
        QSKIP("this file system takes names longer than 255 bytes");
    const bool isVideo = outputExtension == QLatin1String(".mp4");
    const QString stockName = isVideo ? QStringLiteral("clip.ts") : QStringLiteral("take.raw");
    // As the folder's one file, it gives the log a single stage. No earlier output exists, so no
    // question is expected and no answerer is set up.
    QVERIFY(QFile::copy(stock(stockName), source));

    MainWindow window;
    window.show();
    dropFileOf(window, source);
    QCOMPARE(child<QLineEdit>(window, "lineEdit")->text(), card);
    pressConvertAndWait(window);

    QStringList expectedLog{QString(70, QLatin1Char('-')), QStringLiteral("Processing directory: ") + shown(card), QString(),
                            isVideo ? QStringLiteral("*** Converting ts files to mp4 ***")
                                    : QStringLiteral("*** Converting raw files to wav ***"),
                            QStringLiteral("Converting ") + sourceName + (isVideo ? QStringLiteral(" to mp4") : QStringLiteral(" to wav"))};
    // The failure is logged after the "Converting" line, so the name is found too long during the
    // conversion, not beforehand.
    if (!fits)
        expectedLog << QStringLiteral("Failed to convert ") + sourceName + QStringLiteral(" - ffmpeg: File name too long");
    expectedLog << QString()
                << (fits ? QStringLiteral("Processing completed with no errors") : QStringLiteral("Processing completed with errors"))
                << QString();
    QCOMPARE(logOf(window).split(QLatin1Char('\n')), expectedLog);
    QCOMPARE(statusOf(window), fits ? QStringLiteral("Successful!") : QStringLiteral("1 Failures!"));

    // After a failure the source must be the folder's one entry, with neither an output nor a
    // partial file beside it.
    QStringList expectedFiles{sourceName};
    if (fits)
        expectedFiles << baseOf(sourceName) + outputExtension;
    expectedFiles.sort(Qt::CaseInsensitive);
    QCOMPARE(sortedEntries(card), expectedFiles);
    QCOMPARE(readFile(source), readFile(stock(stockName)));
}

QTEST_MAIN(TestOddNames)
#include "tst_oddnames.moc"
