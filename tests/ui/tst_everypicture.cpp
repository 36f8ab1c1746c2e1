// Every picture of a recording in its MP4, checked through the real window: a
// conversion that the tool gave up on is converted again without the corrupt
// packets, and an MP4 that lacks pictures never takes its final name.
#include "convert/packetcensus.h"
#include "recordingrecipes.h"
#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/scratchcard.h"
#include "support/standintools.h"
#include "ui/mainwindow.h"

#include <QProcess>
#include <QStandardPaths>

#include <optional>

using namespace recordingrecipes;
using namespace runfixture;

namespace {

constexpr int soundPid = 0x101;

// A stand-in conversion that lists the source as the real tool does, so that it
// names the same streams and PIDs, and hands over mp4.
QString handingOver(const QString &listing, const QString &mp4)
{
    QString script;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        script += QStringLiteral("stderr ") + line + QLatin1Char('\n');
    return script + QStringLiteral("copy-from ") + mp4 + QLatin1Char('\n');
}

} // namespace

class TestEveryPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void damagedSource_data();
    void damagedSource();
    void toolThatDropsPictures_data();
    void toolThatDropsPictures();
    void copyThatLegitimatelyDiffers_data();
    void copyThatLegitimatelyDiffers();

private:
    QString stockPath(const QString &name) const { return stock->filePath(name); }

    std::optional<ScratchCard> stock; // made once: the recordings and the tool's MP4s of them
    std::optional<ScratchCard> scratch;
    int sourcePictures = 0;
};

void TestEveryPicture::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(), "these tests need the real ffmpeg");
    stock.emplace(QStringLiteral("stock"));
    QVERIFY(stock->isValid());
    const QString whole = stockPath(QStringLiteral("whole.ts"));
    QVERIFY(runFfmpeg(recording(movingPicture() + tone(), 2, keptPicture() + aac(), whole)));
    sourcePictures = videoPacketCount(whole);
    QCOMPARE(sourcePictures, 75);

    // Sound packets lost, or their content garbled, a third of the way in: the
    // stream copy gives up at them.
    QVERIFY(QFile::copy(whole, stockPath(QStringLiteral("sound lost.ts"))));
    QVERIFY(loseTransportPackets(stockPath(QStringLiteral("sound lost.ts")), soundPid, 0.4, 3));
    QVERIFY(QFile::copy(whole, stockPath(QStringLiteral("sound garbled.ts"))));
    QVERIFY(garbleTransportPackets(stockPath(QStringLiteral("sound garbled.ts")), soundPid, 0.4, 3));
    // The fixtures are what they claim to be: the plain copy stops early.
    for (const QString &damaged : {QStringLiteral("sound lost"), QStringLiteral("sound garbled")}) {
        const QString mp4 = stockPath(damaged + QStringLiteral(".mp4"));
        QVERIFY(!runFfmpeg({"-v", "error", "-i", stockPath(damaged + QStringLiteral(".ts")), "-map", "0", "-c", "copy",
                            "-f", "mp4", mp4}));
        const int copied = videoPacketCount(mp4);
        QVERIFY2(copied > 0 && copied < sourcePictures * 0.9, qPrintable(damaged + ": " + QString::number(copied)));
    }

    // What a tool that loses pictures in the copy makes of the whole recording.
    QVERIFY(runFfmpeg({"-v", "error", "-i", whole, "-map", "0", "-c", "copy", "-f", "mp4",
                       stockPath(QStringLiteral("every picture.mp4"))}));
    QVERIFY(runFfmpeg({"-v", "error", "-i", whole, "-map", "0", "-c", "copy", "-bsf:v", "noise=dropamount=10",
                       "-f", "mp4", stockPath(QStringLiteral("one in ten dropped.mp4"))}));
    QVERIFY(runFfmpeg({"-v", "error", "-i", whole, "-map", "0", "-c", "copy", "-bsf:a", "noise=dropamount=10",
                       "-f", "mp4", stockPath(QStringLiteral("sound dropped.mp4"))}));
    QVERIFY(runFfmpeg({"-v", "error", "-i", whole, "-map", "0", "-c", "copy", "-frames:v",
                       QString::number(sourcePictures - 1), "-f", "mp4",
                       stockPath(QStringLiteral("last picture missing.mp4"))}));
    QCOMPARE(videoPacketCount(stockPath(QStringLiteral("every picture.mp4"))), sourcePictures);
}

void TestEveryPicture::cleanup()
{
    scratch.reset();
}

void TestEveryPicture::damagedSource_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("recovered");

    // Whole packets lost are corrupt to the tool's demuxer, which can drop them.
    QTest::newRow("sound packets lost") << "sound lost" << true;
    // Garbled content is not, so converting again cannot help.
    QTest::newRow("sound garbled") << "sound garbled" << false;
}

// The tool exits with an error after the MP4's first pictures, though the rest
// of the source is whole. That is never "all there was to recover".
void TestEveryPicture::damagedSource()
{
    QFETCH(QString, damage);
    QFETCH(bool, recovered);
    scratch.emplace(QStringLiteral("card"));
    QVERIFY(scratch->isValid());
    const QString card = scratch->card();
    QVERIFY(QFile::copy(stockPath(damage + QStringLiteral(".ts")), card + QStringLiteral("/cam0_1.ts")));

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    QVERIFY2(!log.contains(QStringLiteral("this is all there was to recover")), qPrintable(log));
    QCOMPARE(partialsIn(card), QStringList());
    const QString mp4 = card + QStringLiteral("/cam0_1.mp4");
    if (recovered) {
        QVERIFY2(log.contains(QStringLiteral("Converting cam0_1.ts to mp4\n"
                                             "NOTE: cam0_1.ts - ffmpeg gave up part-way (ffmpeg: ")),
                 qPrintable(log));
        const QString partialNote = QStringLiteral("), so it was converted again with its corrupt packets dropped; "
                                                   "the mp4 holds all of the source's 75 pictures, and %1 of its %2 "
                                                   "sound frames - check the mp4 before deleting anything.\n")
                                        .arg(soundPacketCount(mp4))
                                        .arg(censusOfFile(card + QStringLiteral("/cam0_1.ts")).census.tally(soundPid).frames);
        QVERIFY2(log.contains(partialNote), qPrintable(log + partialNote));
        QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
        QCOMPARE(videoPacketCount(mp4), sourcePictures);
        return;
    }
    QVERIFY2(log.contains(QStringLiteral("Converting cam0_1.ts to mp4\nFailed to convert cam0_1.ts - ffmpeg: ")),
             qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression(QStringLiteral(
                 " - the mp4 holds [1-6]?[0-9] of the source's 75 pictures\n\nProcessing completed with errors\n$"))),
             qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    QVERIFY(!QFile::exists(mp4));
}

void TestEveryPicture::toolThatDropsPictures_data()
{
    QTest::addColumn<QString>("handedOver"); // the MP4 that the stand-in tool hands over
    QTest::addColumn<bool>("whole");

    QTest::newRow("one picture in ten dropped") << "one in ten dropped" << false;
    QTest::newRow("one sound frame in ten dropped") << "sound dropped" << false;
    // Its playing time and its bytes are as good as whole.
    QTest::newRow("the last picture missing") << "last picture missing" << false;
    QTest::newRow("every picture there") << "every picture" << true;
}

// A tool that exits with 0 and says nothing of what it left out.
void TestEveryPicture::toolThatDropsPictures()
{
    QFETCH(QString, handedOver);
    QFETCH(bool, whole);
    scratch.emplace(QStringLiteral("card"), true);
    QVERIFY(scratch->isValid());
    const QString card = scratch->card();
    const QString source = card + QStringLiteral("/cam0_2.ts");
    QVERIFY(QFile::copy(stockPath(QStringLiteral("whole.ts")), source));
    const QString mp4 = stockPath(handedOver + QStringLiteral(".mp4"));
    QVERIFY(!installStandInTool(scratch->tools(), handingOver(toolListing(source), mp4)).isEmpty());

    MainWindow window;
    window.show();
    withPathPrepended(scratch->tools(), [&] { RUN_FOLDER(window, card); });
    const QString log = logOf(window);

    QCOMPARE(partialsIn(card), QStringList());
    if (whole) {
        QVERIFY2(!log.contains(QStringLiteral("Failed")) && !log.contains(QStringLiteral("NOTE: cam0_2")),
                 qPrintable(log));
        QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
        QCOMPARE(readFile(card + QStringLiteral("/cam0_2.mp4")), readFile(mp4));
        return;
    }
    const bool soundDropped = handedOver == QLatin1String("sound dropped");
    const QString line = QStringLiteral("Converting cam0_2.ts to mp4\nFailed to convert cam0_2.ts - the mp4 holds %1 "
                                        "of the source's %2\n")
                             .arg(soundDropped ? soundPacketCount(mp4) : videoPacketCount(mp4))
                             .arg(soundDropped ? QStringLiteral("%1 sound frames").arg(soundPacketCount(source))
                                               : QStringLiteral("75 pictures"));
    QVERIFY2(log.contains(line), qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    QVERIFY(!QFile::exists(card + QStringLiteral("/cam0_2.mp4")));
}

void TestEveryPicture::copyThatLegitimatelyDiffers_data()
{
    QTest::addColumn<QString>("kind");

    // Starts inside a group of pictures: the copy begins at its first key picture.
    QTest::newRow("first segments reaped on the unit") << "reaped";
    QTest::newRow("timestamps that restart") << "restart";
    QTest::newRow("sound that runs past the picture") << "outlasting";
}

// What a stream copy may rightly leave out is allowed, and nothing else: the MP4
// holds every picture from the first key picture on.
void TestEveryPicture::copyThatLegitimatelyDiffers()
{
    QFETCH(QString, kind);
    scratch.emplace(QStringLiteral("card"));
    QVERIFY(scratch->isValid());
    const QString card = scratch->card();
    const QString source = card + QStringLiteral("/cam0_3.ts");
    if (kind == QLatin1String("reaped")) {
        const QString whole = scratch->filePath(QStringLiteral("whole.ts"));
        QVERIFY(makeTransportStream(whole, 6));
        const QByteArray bytes = readFile(whole);
        QVERIFY(writeFile(source, bytes.mid(bytes.size() / 188 * 37 / 100 * 188)));
    } else if (kind == QLatin1String("restart")) {
        const QString first = scratch->filePath(QStringLiteral("first.ts"));
        QVERIFY(makeTransportStream(first, 2));
        QVERIFY(writeFile(source, readFile(first) + readFile(first)));
    } else {
        QVERIFY(runFfmpeg(recording(movingPicture(h264Picture, 1) + tone(), 2, keptPicture() + aac(), source)));
    }
    const FileCensus census = censusOfFile(source);
    QVERIFY(census.complete);
    const PidTally &pictures = census.census.tally(0x100);
    QCOMPARE(pictures.unitsBeforeKey > 0, kind == QLatin1String("reaped"));

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    QVERIFY2(!log.contains(QStringLiteral("Failed")), qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QCOMPARE(qint64(videoPacketCount(card + QStringLiteral("/cam0_3.mp4"))), pictures.units - pictures.unitsBeforeKey);
}

QTEST_MAIN(TestEveryPicture)
#include "tst_everypicture.moc"
