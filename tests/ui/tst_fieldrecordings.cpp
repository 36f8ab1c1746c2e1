// Transport streams of the kinds that aircraft, vehicle and broadcast recorders
// write, converted together through the real window with the real ffmpeg.
#include "recordingrecipes.h"
#include "runfixture.h"
#include "support/mediafixtures.h"
#include "ui/mainwindow.h"

#include <QStandardPaths>
#include <QTemporaryDir>

using namespace recordingrecipes;
using namespace runfixture;

namespace {

// What one recording on the card is and what must become of it.
struct FieldRecording
{
    QString name;
    QStringList leftOut;  // "kind stream #N (codec)" of each stream the MP4 cannot hold
    QString failureStart; // the start of its failure line; empty when it must convert
    QString videoTag;     // the MP4's video sample entry, when it matters
    bool faulty() const { return !failureStart.isEmpty(); }
};

const QList<FieldRecording> fieldRecordings{
    {QStringLiteral("cam0_1.ts"), {}, QString(), QStringLiteral("avc1")},
    {QStringLiteral("cam0_2.ts"), {QStringLiteral("data stream #2 (klv)")}, QString(), QString()},
    {QStringLiteral("cam0_3.ts"), {QStringLiteral("subtitle stream #2 (dvb_subtitle)")}, QString(), QString()},
    {QStringLiteral("cam0_4.ts"),
     {QStringLiteral("data stream #2 (klv)"), QStringLiteral("subtitle stream #3 (dvb_subtitle)")}, QString(), QString()},
    {QStringLiteral("cam0_5.ts"), {QStringLiteral("audio stream #1 (s302m)")}, QString(), QString()},
    {QStringLiteral("cam0_6.ts"), {}, QString(), QStringLiteral("hvc1")},
    {QStringLiteral("cam0_7.ts"), {}, QString(), QString()},
    {QStringLiteral("cam0_8.ts"), {},
     QStringLiteral("Failed to convert cam0_8.ts - the mp4 claims the full duration but holds only "), QString()},
    {QStringLiteral("cam0_9.ts"), {},
     QStringLiteral("Failed to convert cam0_9.ts - ffmpeg: Invalid data found when processing input\n"), QString()},
    {QStringLiteral("cam0_10.ts"), {QStringLiteral("unknown stream #2 (none)")}, QString(), QString()},
};

} // namespace

class TestFieldRecordings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeCard_data();
    void wholeCard();

private:
    bool makeStock(const QString &name);

    QTemporaryDir scratch;
    QString stock; // each kind made once, copied onto every card
};

void TestFieldRecordings::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(), "these tests need the real ffmpeg");
    QVERIFY(scratch.isValid());
    stock = scratch.filePath(QStringLiteral("stock"));
    QVERIFY(QDir().mkpath(stock));
    QVERIFY(writeFile(scratch.filePath(QStringLiteral("klv.bin")), klvMetadataChunks(75)));
    for (const FieldRecording &recording : fieldRecordings)
        QVERIFY2(makeStock(recording.name), qPrintable(recording.name));

    // The fixtures are what they claim to be before anything is judged by them.
    QCOMPARE(probeMedia(stock + QStringLiteral("/cam0_4.ts")).codecNames,
             (QStringList{"h264", "aac", "klv", "dvb_subtitle"}));
    QCOMPARE(probeMedia(stock + QStringLiteral("/cam0_5.ts")).codecNames, (QStringList{"h264", "s302m"}));
    QCOMPARE(probeMedia(stock + QStringLiteral("/cam0_6.ts")).codecNames, (QStringList{"hevc", "aac"}));
}

bool TestFieldRecordings::makeStock(const QString &name)
{
    const QString path = stock + QLatin1Char('/') + name;
    const QString klv = scratch.filePath(QStringLiteral("klv.bin"));
    const int kind = name.section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, 0).toInt();
    switch (kind) {
    case 1: // H.264 and AAC, as most cameras write
    case 8: // the same with most of its middle lost
        return runFfmpeg(recording(movingPicture() + tone(), 2, keptPicture() + aac(), path))
            && (kind == 1 || nullOutMiddle(path, 0.7));
    case 2: // a UAV camera's KLV metadata
        return runFfmpeg(recording(movingPicture() + tone() + dataInput(klv), 3, keptPicture() + aac(), path))
            && rewriteProgramMapEntry(path, klvPid, 0x15, klvDescriptor);
    case 3: // broadcast DVB subtitles
        return runFfmpeg(recording(movingPicture() + tone() + dataInput(klv), 3, keptPicture() + aac(), path))
            && rewriteProgramMapEntry(path, klvPid, 0x06, subtitlingDescriptor);
    case 4: // both, so that the MP4 is refused twice
        return runFfmpeg(recording(movingPicture() + tone() + dataInput(klv) + dataInput(klv), 4, keptPicture() + aac(), path))
            && rewriteProgramMapEntry(path, klvPid, 0x15, klvDescriptor)
            && rewriteProgramMapEntry(path, subtitlePid, 0x06, subtitlingDescriptor);
    case 5: // SMPTE 302M sound, more bytes than the picture
        return runFfmpeg(recording(movingPicture() + tone(), 2,
                                   keptPicture() + QStringList{"-c:a", "s302m", "-strict", "-2", "-ac", "2"}, path));
    case 6: // HEVC
        return runFfmpeg(recording(movingPicture(hevcPicture) + tone(), 2, keptPicture() + aac(), path));
    case 7: // a small, slow picture whose sound is most of the bytes
        return runFfmpeg(recording(movingPicture(smallSlowH264Picture) + tone(), 2,
                                   keptPicture() + QStringList{"-c:a", "mp2", "-b:a", "384k"}, path));
    case 9: // not a recording at all
        return writeFile(path, QByteArray("not a recording\n").repeated(10000));
    case 10: // a private stream of a kind ffmpeg does not know
        return runFfmpeg(recording(movingPicture() + tone() + dataInput(klv), 3, keptPicture() + aac(), path))
            && rewriteProgramMapEntry(path, klvPid, 0x86, cueDescriptor);
    }
    return false;
}

void TestFieldRecordings::wholeCard_data()
{
    QTest::addColumn<bool>("flightCam");  // a flight_cam WAV makes every conversion leave the audio out
    QTest::addColumn<bool>("withFaulty"); // the card also holds the two recordings that must fail

    QTest::newRow("field kinds") << false << false;
    QTest::newRow("field kinds and faulty recordings") << false << true;
    QTest::newRow("field kinds and faulty recordings, flight_cam wav") << true << true;
}

void TestFieldRecordings::wholeCard()
{
    QFETCH(bool, flightCam);
    QFETCH(bool, withFaulty);

    const QString card = scratch.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(card));
    QList<FieldRecording> onCard;
    for (const FieldRecording &recording : fieldRecordings) {
        if (recording.faulty() && !withFaulty)
            continue;
        QVERIFY(QFile::copy(stock + QLatin1Char('/') + recording.name, card + QLatin1Char('/') + recording.name));
        onCard << recording;
    }
    if (flightCam)
        QVERIFY(writeFile(card + QStringLiteral("/audio_flight_cam_1.wav"), "RIFF"));

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    int failures = 0;
    for (const FieldRecording &recording : qAsConst(onCard)) {
        const QString source = card + QLatin1Char('/') + recording.name;
        const QString mp4 = card + QLatin1Char('/') + QFileInfo(recording.name).baseName() + QStringLiteral(".mp4");
        const QString converting = QStringLiteral("Converting ") + recording.name + QStringLiteral(" to mp4\n");
        QCOMPARE(log.count(converting), 1);
        QCOMPARE(readFile(source), readFile(stock + QLatin1Char('/') + recording.name));

        if (recording.faulty()) {
            ++failures;
            QVERIFY2(log.contains(converting + recording.failureStart), qPrintable(log));
            QVERIFY(!QFile::exists(mp4));
            continue;
        }

        // Only a stream that "-an" did not already leave out is worth a note.
        QString notes;
        for (const QString &stream : recording.leftOut) {
            if (!(flightCam && stream.startsWith(QLatin1String("audio"))))
                notes += QStringLiteral("NOTE: %1 - its %2 cannot be stored in an MP4 and was left out; %1 keeps it\n")
                             .arg(recording.name, stream);
        }
        const QString after = log.mid(log.indexOf(converting) + converting.size());
        QVERIFY2(after.startsWith(notes) && !after.mid(notes.size()).startsWith(QStringLiteral("NOTE: ")),
                 qPrintable(recording.name + QStringLiteral(" in:\n") + log));

        const MediaInfo from = probeMedia(source);
        QStringList keptKinds;
        for (int stream = 0; stream < from.streamKinds.size(); ++stream) {
            const bool noted = std::any_of(recording.leftOut.cbegin(), recording.leftOut.cend(), [&](const QString &s) {
                return s.contains(QStringLiteral(" #%1 ").arg(stream));
            });
            const bool audio = from.streamKinds.at(stream) == QLatin1String("audio");
            if (!noted && !(flightCam && audio))
                keptKinds << from.streamKinds.at(stream);
        }
        const MediaInfo to = probeMedia(mp4);
        QCOMPARE(to.streamKinds, keptKinds);
        QCOMPARE(to.codecNames.first(), from.codecNames.first());
        if (!recording.videoTag.isEmpty())
            QCOMPARE(to.codecTags.first(), recording.videoTag);
        const int packets = videoPacketCount(source);
        QVERIFY2(packets > 50, qPrintable(QString::number(packets)));
        QCOMPARE(videoPacketCount(mp4), packets);
    }

    QCOMPARE(log.count(QStringLiteral("NOTE: ")),
             flightCam ? 5 : 6); // klv, subtitles, klv and subtitles, unknown; s302m unless "-an" took it
    QCOMPARE(log.count(QStringLiteral("Failed to convert ")), failures);
    QCOMPARE(statusOf(window), failures ? QStringLiteral("%1 Failures!").arg(failures) : QStringLiteral("Successful!"));
    QCOMPARE(partialsIn(card), QStringList());
}

QTEST_MAIN(TestFieldRecordings)
#include "tst_fieldrecordings.moc"
