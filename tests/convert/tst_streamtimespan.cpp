#include "convert/streamtimespan.h"
#include "support/mediafixtures.h"

#include <QTemporaryDir>
#include <QtTest>

// Lets PtsBounds be a column type in the test table.
Q_DECLARE_METATYPE(PtsBounds)

namespace {

// A packet that starts a PES with a presentation time stamp, or with none when pts is -1.
QByteArray pesPacket(int pid, qint64 pts, bool unitStart = true)
{
    QByteArray bytes(188, char(0xFF));
    bytes[0] = 0x47;
    // 0x40 marks the start of a PES; the PID's upper five bits share this byte.
    bytes[1] = char((unitStart ? 0x40 : 0) | (pid >> 8));
    bytes[2] = char(pid & 0xFF);
    // Payload only, no adaptation field, so the PES header starts right at byte 4.
    bytes[3] = 0x10;
    const QByteArray header = QByteArray::fromHex("000001E00000");
    bytes.replace(4, header.size(), header);
    bytes[10] = char(0x80);
    bytes[11] = char(pts < 0 ? 0x00 : 0x80);
    // Five header bytes are announced even without a stamp; they are then left as 0xFF filler.
    bytes[12] = 5;
    if (pts >= 0) {
        // The 33 bits are spread as 3, 15 and 15, each group followed by a marker bit of 1. For
        // 9000 the five bytes are 21 00 01 46 51.
        bytes[13] = char(0x21 | ((pts >> 29) & 0x0E));
        bytes[14] = char((pts >> 22) & 0xFF);
        bytes[15] = char(((pts >> 14) & 0xFE) | 1);
        bytes[16] = char((pts >> 7) & 0xFF);
        bytes[17] = char(((pts << 1) & 0xFE) | 1);
    }
    return bytes;
}

} // namespace

class TestStreamTimeSpan : public QObject
{
    Q_OBJECT

private slots:
    void ptsBounds_data();
    void ptsBounds();
    void spanOfRealRecording_data();
    void spanOfRealRecording();

private:
    QTemporaryDir scratch;
};

void TestStreamTimeSpan::ptsBounds_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<int>>("pids");
    QTest::addColumn<PtsBounds>("bounds");

    // Frames in decoding order: a later picture's stamp can come first.
    const QByteArray reordered = pesPacket(0x100, 9000) + pesPacket(0x100, 3600) + pesPacket(0x101, 100)
        + pesPacket(0x100, 7200) + pesPacket(0x101, 20000);
    QTest::newRow("lowest and highest of the chosen PID") << reordered << QList<int>{0x100} << PtsBounds{3600, 9000};
    QTest::newRow("over two PIDs") << reordered << QList<int>{0x100, 0x101} << PtsBounds{100, 20000};
    // The largest stamp, 2^33 - 1, and 2^32, which would turn to 0 in 32 bits.
    QTest::newRow("33-bit stamps") << pesPacket(0x100, (qint64(1) << 33) - 1) + pesPacket(0x100, qint64(1) << 32)
                                   << QList<int>{0x100} << PtsBounds{qint64(1) << 32, (qint64(1) << 33) - 1};
    // The continuation still carries the bytes of a stamp of 50; a reader that ignores the unit
    // start flag would report 50 as the lowest.
    QTest::newRow("continuations and stampless starts count for nothing")
        << pesPacket(0x100, 50, false) + pesPacket(0x100, -1) + pesPacket(0x100, 4000) << QList<int>{0x100}
        << PtsBounds{4000, 4000};
    QTest::newRow("a damaged stretch before the packet")
        << QByteArray("\x01\x02\x03", 3) + pesPacket(0x100, 4000) << QList<int>{0x100} << PtsBounds{4000, 4000};
    QTest::newRow("none of the chosen PID") << reordered << QList<int>{0x102} << PtsBounds();
}

void TestStreamTimeSpan::ptsBounds()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<int>, pids);
    QFETCH(PtsBounds, bounds);

    // The :: picks the free function, which the test slot of the same name would otherwise hide.
    const PtsBounds found = ::ptsBounds(stream, QSet<int>(pids.cbegin(), pids.cend()));
    QCOMPARE(found.lowest, bounds.lowest);
    QCOMPARE(found.highest, bounds.highest);
}

void TestStreamTimeSpan::spanOfRealRecording_data()
{
    QTest::addColumn<QString>("videoSize"); // a big picture makes a file longer than both ends that are read
    QTest::addColumn<QString>("videoBitrate");

    QTest::newRow("small file") << "160x120" << "200k";
    QTest::newRow("file longer than both ends read") << "640x480" << "25M";
}

// One second of video and three of sound: the two streams' spans differ as the
// whole file's duration says.
void TestStreamTimeSpan::spanOfRealRecording()
{
    QFETCH(QString, videoSize);
    QFETCH(QString, videoBitrate);
    QVERIFY(scratch.isValid());
    const QString path = scratch.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".ts");
    // Constant rate needs stuffing that one slice of the big picture cannot hold.
    QVERIFY(runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("testsrc=size=%1:rate=25:duration=1").arg(videoSize), "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", "mpeg2video", "-b:v", videoBitrate,
                       "-minrate", videoBitrate, "-maxrate", videoBitrate, "-bufsize", "2M", "-slices", "4", "-muxrate", "30M",
                       "-c:a", "mp2", "-f", "mpegts", path}));
    const MediaInfo whole = probeMedia(path);
    QCOMPARE(whole.streamKinds, (QStringList{"video", "audio"}));
    QVERIFY(QFileInfo(path).size() > 8 * 1024 * 1024 || videoSize == QLatin1String("160x120"));

    const double video = pidsTimeSpanSeconds(path, {0x100});
    const double both = pidsTimeSpanSeconds(path, {0x100, 0x101});
    // The last frame's or sound packet's own length is not in a span of stamps.
    QVERIFY2(video > 0.9 && video < 1.0, qPrintable(QString::number(video)));
    QVERIFY2(both > whole.seconds - 0.1 && both <= whole.seconds, qPrintable(QString::number(both)));
    QCOMPARE(pidsTimeSpanSeconds(path, {0x1FFF}), -1.0);
    QCOMPARE(pidsTimeSpanSeconds(scratch.filePath("missing.ts"), {0x100}), -1.0);
}

QTEST_GUILESS_MAIN(TestStreamTimeSpan)
#include "tst_streamtimespan.moc"
