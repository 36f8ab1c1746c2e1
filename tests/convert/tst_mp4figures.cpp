// The figures an MP4 is judged by, read from its own index, against those the
// tool prints when it probes the same file: over every kind of recording the
// tests make, the damaged ones included, the verdict and its log line are the same.
#include "convert/conversionarguments.h"
#include "convert/mp4index.h"
#include "convert/mp4verification.h"
#include "convert/sourceduration.h"
#include "support/mediafixtures.h"
#include "support/testfiles.h"
#include "ui/recordingrecipes.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace recordingrecipes;

namespace {

// Runs a conversion and returns what the tool said, as the window reads it.
QString converted(const QStringList &arguments)
{
    // Both output channels are merged because ffmpeg writes its messages to standard error, and
    // the source duration is later read from this text. A tool that does not start, or runs past
    // two minutes, gives a null string.
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")), arguments);
    if (!tool.waitForFinished(120000))
        return QString();
    return QString::fromLocal8Bit(tool.readAll());
}

bool cutInHalf(const QString &path)
{
    // Integer division keeps the cut on a boundary of 188-byte transport packets: 1980 bytes hold
    // 10 whole packets, half is 5, so 940 bytes stay. A file that cannot be opened or resized
    // gives false.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(file.size() / 188 / 2 * 188);
}

} // namespace

class TestMp4Figures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameVerdictAsTheProbe_data();
    void sameVerdictAsTheProbe();

private:
    QTemporaryDir scratch;
};

void TestMp4Figures::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(), "these tests need the real ffmpeg");
    QVERIFY(scratch.isValid());
    // Written once here because the KLV row feeds this file to ffmpeg as an input.
    QVERIFY(writeFile(scratch.filePath(QStringLiteral("klv.bin")), klvMetadataChunks(75)));
}

void TestMp4Figures::sameVerdictAsTheProbe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("leftOut"); // the input stream the MP4 cannot hold, or -1

    QTest::newRow("H.264 and AAC") << "h264" << -1;
    QTest::newRow("HEVC") << "hevc" << -1;
    QTest::newRow("MPEG-2 and MP2") << "mpeg2" << -1;
    QTest::newRow("small slow picture, loud sound") << "slow" << -1;
    // Streams count from 0 with the picture first, so the sound is 1 here and the KLV data, added
    // after picture and sound, is 2 in the next row.
    QTest::newRow("SMPTE 302M sound left out") << "s302m" << 1;
    QTest::newRow("KLV metadata left out") << "klv" << 2;
    QTest::newRow("its middle lost") << "middle lost" << -1;
    QTest::newRow("cut in half") << "cut" << -1;
    QTest::newRow("sound packets lost") << "sound lost" << -1;
    QTest::newRow("sound garbled") << "sound garbled" << -1;
}

void TestMp4Figures::sameVerdictAsTheProbe()
{
    QFETCH(QString, kind);
    QFETCH(int, leftOut);
    // The row's tag names the file, so the rows share one directory without overwriting each
    // other's source or MP4.
    const QString source = scratch.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ts"));
    const QString mp4 = source + QStringLiteral(".mp4.partial");
    // The picture and tone inputs that most rows share; the rows below differ in codecs, added
    // inputs or later damage.
    const QStringList h264AndAac = movingPicture() + tone();
    bool made = false;
    if (kind == QLatin1String("mpeg2"))
        made = makeTransportStream(source, 3);
    else if (kind == QLatin1String("hevc"))
        made = runFfmpeg(recording(movingPicture(hevcPicture) + tone(), 2, keptPicture() + aac(), source));
    else if (kind == QLatin1String("slow"))
        made = runFfmpeg(recording(movingPicture(smallSlowH264Picture) + tone(), 2,
                                   keptPicture() + QStringList{"-c:a", "mp2", "-b:a", "384k"}, source));
    else if (kind == QLatin1String("s302m"))
        made = runFfmpeg(recording(h264AndAac, 2, keptPicture() + QStringList{"-c:a", "s302m", "-strict", "-2", "-ac", "2"},
                                   source));
    else if (kind == QLatin1String("klv"))
        made = runFfmpeg(recording(h264AndAac + dataInput(scratch.filePath(QStringLiteral("klv.bin"))), 3,
                                   keptPicture() + aac(), source))
            && rewriteProgramMapEntry(source, klvPid, 0x15, klvDescriptor);
    else
        made = runFfmpeg(recording(h264AndAac, 2, keptPicture() + aac(), source));
    // The source has to be complete before the damage below is done to it, and the damage has to
    // be done before the conversion, so that the MP4 inherits the loss.
    QVERIFY(made);
    // The four damaged kinds have no branch of their own above: they start as the plain H.264 and
    // AAC recording and are spoilt here.
    if (kind == QLatin1String("middle lost"))
        QVERIFY(nullOutMiddle(source, 0.7));
    if (kind == QLatin1String("cut"))
        QVERIFY(cutInHalf(source));
    if (kind == QLatin1String("sound lost"))
        QVERIFY(loseTransportPackets(source, 0x101, 0.4, 3));
    if (kind == QLatin1String("sound garbled"))
        QVERIFY(garbleTransportPackets(source, 0x101, 0.4, 3));

    QStringList arguments = videoConversionArguments(source, mp4, false, kind == QLatin1String("hevc"));
    // Leaves out the stream the MP4 cannot hold; -1 keeps the arguments as they are.
    if (leftOut >= 0)
        arguments = withInputStreamLeftOut(arguments, leftOut);
    const QString said = converted(arguments);
    // The MP4's presence is what counts here, not the exit code; on failure the tool's own words
    // are shown.
    QVERIFY2(QFile::exists(mp4), qPrintable(said));

    const Mp4Index index = readMp4Index(mp4);
    const double probed = probeDuration(mp4);
    QVERIFY2(index.readable, qPrintable(index.problem));
    QVERIFY(probed > 0);
    // The index holds a finer duration than the tool prints, so it is brought to the printed form
    // before an exact comparison.
    QCOMPARE(secondsAsTheToolPrints(index.seconds), probed);

    // A missing duration becomes -1 and fails the next check instead of reaching the
    // classification.
    const double sourceSeconds = conversionInputDuration(said).value_or(-1);
    QVERIFY(sourceSeconds > 0);
    const qint64 sourceBytes = QFileInfo(source).size();
    const qint64 mp4Bytes = index.sampleBytes();
    // Samples are only part of an MP4, which also holds box headers and the index, so their sum
    // has to stay below the file size.
    QVERIFY(mp4Bytes > 0 && mp4Bytes < QFileInfo(mp4).size());
    const double mp4Seconds = secondsAsTheToolPrints(index.seconds);
    const ConversionVerdict verdict = classifyConversion(sourceBytes, sourceSeconds, mp4Bytes, mp4Seconds);
    // Both calls get the same byte counts and source duration, so only the MP4 duration could make
    // the verdicts differ.
    QCOMPARE(verdict, classifyConversion(sourceBytes, sourceSeconds, mp4Bytes, probed));
    QCOMPARE(shortNoteLine(QStringLiteral("cam0_1.ts"), sourceSeconds, mp4Seconds),
             shortNoteLine(QStringLiteral("cam0_1.ts"), sourceSeconds, probed));
    // Agreement alone would also hold if both verdicts were wrong in the same way, so two damaged
    // kinds are pinned to a definite verdict.
    if (kind == QLatin1String("middle lost"))
        QCOMPARE(verdict, ConversionVerdict::Incomplete);
    // A cut file advertises no more than it holds.
    if (kind == QLatin1String("cut"))
        QCOMPARE(verdict, ConversionVerdict::Good);
}

QTEST_GUILESS_MAIN(TestMp4Figures)
#include "tst_mp4figures.moc"
