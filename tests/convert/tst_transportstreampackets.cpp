/*
 * Checks how many bytes of a transport stream belong to chosen PIDs, counted in whole 188-byte
 * packets, in memory and from a file, and whether a file's video is HEVC alone. Hand-built streams
 * give exact counts and put junk between packets; a stream written by ffmpeg shows that the counts
 * add up to a real file's size. A missing file counts as -1, which keeps it apart from a count of
 * 0.
 */
#include "convert/transportstreampackets.h"
#include "support/mediafixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The filler of 0xFF holds no further 0x47, so after junk a search for the sync byte finds the
// next packet's start.
QByteArray packet(int pid)
{
    QByteArray bytes(188, char(0xFF));
    bytes[0] = 0x47;
    bytes[1] = char(pid >> 8);
    bytes[2] = char(pid & 0xFF);
    bytes[3] = 0x10;
    return bytes;
}

QByteArray packets(const QList<int> &pids)
{
    QByteArray stream;
    for (const int pid : pids)
        stream += packet(pid);
    return stream;
}

} // namespace

class TestTransportStreamPackets : public QObject
{
    Q_OBJECT

private slots:
    void packetBytesOfPids_data();
    void packetBytesOfPids();
    void fileBytesAddUpToTheFile();
    void fileReadInPiecesCountsLikeOneBuffer();
    void hasOnlyHevcVideo_data();
    void hasOnlyHevcVideo();
};

void TestTransportStreamPackets::packetBytesOfPids_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<int>>("pids");
    QTest::addColumn<qint64>("bytes");

    // 0x101 comes twice, so 2 * 188 = 376; with 0x102 it is 3 * 188 = 564.
    const QByteArray four = packets({0x100, 0x101, 0x102, 0x101});
    QTest::newRow("one PID") << four << QList<int>{0x101} << qint64(376);
    QTest::newRow("two PIDs") << four << QList<int>{0x101, 0x102} << qint64(564);
    QTest::newRow("no PID asked for") << four << QList<int>() << qint64(0);
    // The reader has to find the sync byte again twice, after 5 bytes and after 30, and count
    // neither stretch.
    QTest::newRow("a damaged stretch belongs to no PID")
        << packet(0x101) + QByteArray("\x01\x02\x03\x04\x05", 5) + packet(0x101) + QByteArray(30, '\0') + packet(0x100)
        << QList<int>{0x101} << qint64(376);
    QTest::newRow("a packet cut off at the end is not counted")
        << packet(0x101) + packet(0x101).left(100) << QList<int>{0x101} << qint64(188);
}

void TestTransportStreamPackets::packetBytesOfPids()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<int>, pids);
    QFETCH(qint64, bytes);

    QCOMPARE(::packetBytesOfPids(stream.constData(), stream.size(), QSet<int>(pids.cbegin(), pids.cend())), bytes);
}

void TestTransportStreamPackets::fileBytesAddUpToTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ts = dir.filePath("cam0_12.ts");
    QVERIFY(makeTransportStream(ts, 2.0));

    // The tables, the video and the audio of a stream that ffmpeg wrote.
    const qint64 audio = fileBytesOfPids(ts, {0x101});
    // PAT, SDT, PMT and video. A packet left out or counted twice would keep the sum from matching
    // the file size.
    const qint64 rest = fileBytesOfPids(ts, {0x00, 0x11, 0x1000, 0x100});
    QVERIFY(audio > 0);
    QVERIFY(rest > audio);
    QCOMPARE(audio + rest, QFileInfo(ts).size());
    QCOMPARE(fileBytesOfPids(dir.filePath("gone.ts"), {0x101}), qint64(-1));
}

void TestTransportStreamPackets::fileReadInPiecesCountsLikeOneBuffer()
{
    // Megabytes of packets that start 5 bytes in, so they straddle every piece the file is read in.
    QByteArray stream("junk!");
    // i % 3 is 0 for 0, 3, ..., 19998, which makes 6667 packets of 0x101 and 13333 of 0x100.
    for (int i = 0; i < 20000; ++i)
        stream += packet(i % 3 ? 0x100 : 0x101);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("cam0_12.ts"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(stream), qint64(stream.size()));
    file.close();

    QCOMPARE(fileBytesOfPids(file.fileName(), {0x101}), qint64(6667 * 188));
    QCOMPARE(fileBytesOfPids(file.fileName(), {0x100, 0x101}), qint64(20000 * 188));
}

void TestTransportStreamPackets::hasOnlyHevcVideo_data()
{
    QTest::addColumn<QStringList>("pictures"); // encoded moving pictures, one video stream each; none: not a recording
    QTest::addColumn<bool>("onlyHevc");

    QTest::newRow("HEVC") << QStringList{"hevc-640x360-1500k"} << true;
    QTest::newRow("H.264") << QStringList{"h264-640x360-1500k"} << false;
    QTest::newRow("HEVC beside H.264") << QStringList{"hevc-640x360-1500k", "h264-640x360-1500k"} << false;
    QTest::newRow("not a recording") << QStringList() << false;
}

void TestTransportStreamPackets::hasOnlyHevcVideo()
{
    QFETCH(QStringList, pictures);
    QFETCH(bool, onlyHevc);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ts = dir.filePath("cam0_12.ts");
    if (pictures.isEmpty()) {
        QFile text(ts);
        QVERIFY(text.open(QIODevice::WriteOnly));
        // G is 0x47, the sync byte, but the line is 18 bytes long, so 188 bytes after a G stands
        // an r.
        text.write(QByteArray("G not a recording\n").repeated(1000));
    } else {
        QStringList arguments{"-v", "error"};
        for (const QString &picture : pictures)
            arguments << encodedPicture(picture, 1);
        // Without -map ffmpeg would keep a single video stream out of the inputs. The options
        // follow the inputs because they apply to the output file.
        for (int input = 0; input < pictures.size(); ++input)
            arguments << "-map" << QString::number(input);
        QVERIFY(runFfmpeg(arguments + QStringList{"-c", "copy", "-f", "mpegts", ts}));
    }

    QCOMPARE(::hasOnlyHevcVideo(ts), onlyHevc);
}

QTEST_GUILESS_MAIN(TestTransportStreamPackets)
#include "tst_transportstreampackets.moc"
