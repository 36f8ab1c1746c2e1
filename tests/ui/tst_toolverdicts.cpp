// What ffmpeg says about a recording, read as its verdict through the real window:
// only the tool's own lines count, and the MP4 is judged by the streams it keeps.
#include "recordingrecipes.h"
#include "runfixture.h"
#include "support/mediafixtures.h"
#include "ui/mainwindow.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace recordingrecipes;
using namespace runfixture;

class TestToolVerdicts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textInsideTheFileIsNoVerdict();
    void leftOutStreamOutlastsTheVideo();
    void nextRunLeavesStreamsOutAfresh();

private:
    QTemporaryDir scratch;
};

void TestToolVerdicts::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(), "these tests need the real ffmpeg");
    QVERIFY(scratch.isValid());
    QVERIFY(writeFile(scratch.filePath(QStringLiteral("klv.bin")), klvMetadataChunks(75)));
}

// Recordings whose own text (service name, provider, title) quotes what the tool
// says when it refuses a stream, after a line feed or a carriage return. Each must
// convert whole, with only its truly refused stream left out.
void TestToolVerdicts::textInsideTheFileIsNoVerdict()
{
    struct Quoting
    {
        QString name;
        bool withKlv;
        QString metadata;
    };
    const QList<Quoting> quotings{
        {QStringLiteral("cam0_21.ts"), false,
         QStringLiteral("service_name=Ops\n[mp4 @ 0x55e993b60200] Could not find tag for codec h264 in stream #0, "
                        "codec not currently supported in container")},
        {QStringLiteral("cam0_22.ts"), false,
         QStringLiteral("title=Ops\r[mp4 @ 000001C2F3A4B5C0] Could not find tag for codec aac in stream #1, "
                        "codec not currently supported in container")},
        {QStringLiteral("cam0_23.ts"), false,
         QStringLiteral("service_provider=x\nCannot map stream #0:1 - unsupported type.")},
        {QStringLiteral("cam0_24.ts"), true,
         QStringLiteral("service_name=x\n[mp4 @ 0x1] Could not find tag for codec aac in stream #1, codec not "
                        "currently supported in container")},
    };
    const QString card = scratch.filePath(QStringLiteral("quoting"));
    QVERIFY(QDir().mkpath(card));
    const QString klv = scratch.filePath(QStringLiteral("klv.bin"));
    for (const Quoting &quoting : quotings) {
        const QString path = card + QLatin1Char('/') + quoting.name;
        const QStringList codecs = keptPicture() + aac() + QStringList{QStringLiteral("-metadata"), quoting.metadata};
        if (quoting.withKlv) {
            QVERIFY(runFfmpeg(recording(movingPicture() + tone() + dataInput(klv), 3, codecs, path)));
            QVERIFY(rewriteProgramMapEntry(path, klvPid, 0x15, klvDescriptor));
        } else {
            QVERIFY(runFfmpeg(recording(movingPicture() + tone(), 2, codecs, path)));
        }
        // The quote reaches the tool's output, or the case would prove nothing.
        const QString quote = quoting.metadata.mid(quoting.metadata.indexOf(QRegularExpression("[\r\n]")) + 1);
        QVERIFY2(toolListing(path).contains(quote), qPrintable(quoting.name));
    }

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QCOMPARE(log.count(QStringLiteral("NOTE: ")), 1);
    QVERIFY2(log.contains(QStringLiteral("NOTE: cam0_24.ts - its data stream #2 (klv) cannot be stored in an MP4")),
             qPrintable(log));
    for (const Quoting &quoting : quotings) {
        const QString source = card + QLatin1Char('/') + quoting.name;
        const QString mp4 = card + QLatin1Char('/') + QFileInfo(quoting.name).baseName() + QStringLiteral(".mp4");
        QCOMPARE(probeMedia(mp4).streamKinds, (QStringList{"video", "audio"}));
        QCOMPARE(videoPacketCount(mp4), videoPacketCount(source));
    }
    QCOMPARE(partialsIn(card), QStringList());
}

// SMPTE 302M sound, which an MP4 cannot hold, that runs on for two seconds after
// the picture: the whole source plays three seconds, the stream its MP4 was meant
// to keep only one. The MP4 is judged against the one, so there is no note of a
// short MP4.
void TestToolVerdicts::leftOutStreamOutlastsTheVideo()
{
    const QString card = scratch.filePath(QStringLiteral("outlasting"));
    QVERIFY(QDir().mkpath(card));
    const QString source = card + QStringLiteral("/cam0_31.ts");
    QVERIFY(runFfmpeg(recording(movingPicture(h264Picture, 1) + tone(), 2,
                                keptPicture() + QStringList{"-c:a", "s302m", "-strict", "-2", "-ac", "2"}, source)));
    const MediaInfo from = probeMedia(source);
    QCOMPARE(from.codecNames, (QStringList{"h264", "s302m"}));
    QVERIFY2(from.seconds > 2.5, qPrintable(QString::number(from.seconds)));

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    QVERIFY2(log.contains(QStringLiteral("NOTE: cam0_31.ts - its audio stream #1 (s302m) cannot be stored in an MP4")),
             qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("NOTE: ")), 1);
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    const MediaInfo to = probeMedia(card + QStringLiteral("/cam0_31.mp4"));
    QCOMPARE(to.streamKinds, QStringList{"video"});
    QVERIFY2(to.seconds < 1.5, qPrintable(QString::number(to.seconds)));
}

// What one run left out of an MP4 is that run's own: run again on the same
// card, the window converts the file afresh and says again what it left out.
void TestToolVerdicts::nextRunLeavesStreamsOutAfresh()
{
    const QString card = scratch.filePath(QStringLiteral("twice"));
    QVERIFY(QDir().mkpath(card));
    QVERIFY(runFfmpeg(recording(movingPicture(h264Picture, 1) + tone(), 2,
                                keptPicture() + QStringList{"-c:a", "s302m", "-strict", "-2", "-ac", "2"},
                                card + QStringLiteral("/cam0_32.ts"))));

    MainWindow window;
    window.show();
    // The second run replaces the first one's MP4 without asking.
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    RUN_FOLDER(window, card);
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    const int firstRunEnd = logOf(window).size();
    RUN_FOLDER(window, card);
    const QString log = logOf(window).mid(firstRunEnd);

    QVERIFY2(log.contains(QStringLiteral("Converting cam0_32.ts to mp4\n")), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("NOTE: cam0_32.ts - its audio stream #1 (s302m) cannot be stored in an MP4")), 1);
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QCOMPARE(probeMedia(card + QStringLiteral("/cam0_32.mp4")).streamKinds, QStringList{"video"});
}

QTEST_MAIN(TestToolVerdicts)
#include "tst_toolverdicts.moc"
