/*
 * Checks the counting of units, damage and bytes per PID in MPEG transport streams, first on
 * packets built by hand, then on a long file read from disk and on a real recording. The hand-made
 * rows pin down one rule each, and the later tests compare the count of a file with that of one
 * buffer or of an outside tool. A PacketCensus is fed through scan(), closed with finish() and
 * only then asked for its tallies.
 */
#include "convert/packetcensus.h"
#include "support/mediafixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int video = 0x100;

// One packet of the video PID: flags as letters, its continuity counter given.
// "s" starts a unit, "k" marks a random access point, "e" is flagged in error,
// "d" marks a discontinuity, "a" carries an adaptation field without payload.
QByteArray packet(int continuity, const QByteArray &flags = QByteArray())
{
    // The 0xFF fill stands for the payload, so no byte in it can pass for the sync byte 0x47 set
    // next.
    QByteArray bytes(188, char(0xFF));
    bytes[0] = 0x47;
    // The 13-bit PID is split over two bytes: its high bits, 0x01 for 0x100, share this byte with
    // the unit start flag (0x40) and the error flag (0x80).
    bytes[1] = char((video >> 8) | (flags.contains('s') ? 0x40 : 0) | (flags.contains('e') ? 0x80 : 0));
    bytes[2] = char(video & 0xFF);
    const bool adaptation = flags.contains('k') || flags.contains('d') || flags.contains('a');
    // The counter has four bits and wraps after 15, so packet(17) carries 1. With "d", packet(9)
    // gives 0x39: adaptation field, payload and counter 9; with "a" the payload bit stays clear.
    bytes[3] = char((adaptation ? 0x20 : 0) | (flags.contains('a') ? 0 : 0x10) | (continuity & 0x0F));
    if (adaptation) {
        // A length of one covers just the flags byte that follows.
        bytes[4] = 1;
        bytes[5] = char((flags.contains('d') ? 0x80 : 0) | (flags.contains('k') ? 0x40 : 0));
    }
    return bytes;
}

} // namespace

class TestPacketCensus : public QObject
{
    Q_OBJECT

private slots:
    void unitsOfOnePid_data();
    void unitsOfOnePid();
    void fileInPiecesCountsLikeOneBuffer();
    void realRecording_data();
    void realRecording();
};

void TestPacketCensus::unitsOfOnePid_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<qint64>("beforeKey");
    QTest::addColumn<qint64>("damaged");

    QTest::newRow("three whole units from a key")
        << packet(0, "sk") + packet(1) + packet(2, "s") + packet(3) + packet(4, "s") << qint64(3) << qint64(0)
        << qint64(0);
    // Packet 5 continues a unit whose start is not in the stream, so it adds none. Of the four
    // starts 6, 7, 8 and 9, the two ahead of the key at 8 count as before it.
    QTest::newRow("a recording cut in front of its key")
        << packet(5) + packet(6, "s") + packet(7, "s") + packet(8, "sk") + packet(9, "s") << qint64(4) << qint64(2)
        << qint64(0);
    QTest::newRow("no key at all") << packet(0, "s") + packet(1, "s") << qint64(2) << qint64(2) << qint64(0);
    QTest::newRow("a packet lost inside a unit damages it")
        << packet(0, "sk") + packet(1) + packet(3) + packet(4, "s") << qint64(2) << qint64(0) << qint64(1);
    // Counter 2 is missing between 1 and 3. Packet 3 starts a new unit, so the loss is charged to
    // the unit that was still open.
    QTest::newRow("a packet lost just before a unit damages the one before")
        << packet(0, "sk") + packet(1) + packet(3, "s") + packet(4) << qint64(2) << qint64(0) << qint64(1);
    QTest::newRow("a repeated packet is allowed")
        << packet(0, "sk") + packet(1) + packet(1) + packet(2, "s") << qint64(2) << qint64(0) << qint64(0);
    QTest::newRow("a marked discontinuity is no loss")
        << packet(0, "sk") + packet(1) + packet(9, "d") + packet(10, "s") << qint64(2) << qint64(0) << qint64(0);
    QTest::newRow("a packet without payload keeps the counter")
        << packet(0, "sk") + packet(0, "a") + packet(1) + packet(2, "s") << qint64(2) << qint64(0) << qint64(0);
    // Packet 1 damages the first unit. Packet 3 is a start in error: it still counts as the third
    // unit, but the damage goes to the second, which makes two.
    QTest::newRow("a packet flagged in error damages its unit, or the one it ends")
        << packet(0, "sk") + packet(1, "e") + packet(2, "s") + packet(3, "se") << qint64(3) << qint64(0) << qint64(2);
    // The gap from 1 to 3 lies in a unit that no later start ends, so it can only be settled once
    // the stream is over.
    QTest::newRow("the last unit is closed at the end")
        << packet(0, "sk") + packet(1, "s") + packet(3) << qint64(2) << qint64(0) << qint64(1);
    QTest::newRow("bytes between packets and a cut-off packet are not counted")
        << packet(0, "sk") + QByteArray("\x01\x02\x03", 3) + packet(1, "s") + packet(2, "s").left(100)
        << qint64(2) << qint64(0) << qint64(0);
}

void TestPacketCensus::unitsOfOnePid()
{
    QFETCH(QByteArray, stream);
    QFETCH(qint64, units);
    QFETCH(qint64, beforeKey);
    QFETCH(qint64, damaged);

    PacketCensus census;
    census.scan(stream.constData(), stream.size());
    // Without this call the census cannot know that no more data follows and that the open unit is
    // complete.
    census.finish();

    const PidTally &tally = census.tally(video);
    QCOMPARE(tally.units, units);
    QCOMPARE(tally.unitsBeforeKey, beforeKey);
    QCOMPARE(tally.damagedUnits, damaged);
    // Whole packets only: the row with stray bytes is 188 + 3 + 188 + 100 = 479 bytes long, and
    // 479 / 188 * 188 gives 376.
    QCOMPARE(tally.bytes, qint64(stream.size() / 188 * 188));
    // A PID that never occurred can be asked for too and has a tally of zero.
    QCOMPARE(census.tally(0x101).units, qint64(0));
}

// The pieces of a file meet inside packets and units alike.
void TestPacketCensus::fileInPiecesCountsLikeOneBuffer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray stream;
    // Every seventh packet starts a unit and every tenth unit is a key, which makes 2858 units in
    // about 3.7 MB.
    for (int i = 0; i < 20000; ++i)
        stream += packet(i, i % 7 == 0 ? (i % 70 == 0 ? "sk" : "s") : "");
    // The cut starts inside packet 12345 and joins its first three bytes to the rest of 12346. The
    // sync stays in step, but the counter jumps from 8 to 10, in the middle of a unit, so exactly
    // one is damaged.
    stream.remove(188 * 12345 + 3, 188); // one packet lost
    QFile file(dir.filePath("long.ts"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(stream), qint64(stream.size()));
    file.close();

    PacketCensus whole;
    whole.scan(stream.constData(), stream.size());
    whole.finish();
    const FileCensus read = censusOfFile(file.fileName());

    QVERIFY(read.complete);
    QVERIFY(read.readFailure.isEmpty());
    QCOMPARE(read.census.tally(video).units, whole.tally(video).units);
    QCOMPARE(read.census.tally(video).damagedUnits, qint64(1));
    QCOMPARE(read.census.tally(video).bytes, whole.tally(video).bytes);
    QCOMPARE(read.census.bytesOf({video}), qint64(stream.size() / 188 * 188));
    // A file that cannot be opened is reported through the complete flag.
    QVERIFY(!censusOfFile(dir.filePath("gone.ts")).complete);
}

void TestPacketCensus::realRecording_data()
{
    QTest::addColumn<double>("lostShare"); // of the packets, overwritten with null packets in the middle

    QTest::newRow("whole") << 0.0;
    QTest::newRow("its middle lost") << 0.5;
}

// Each picture of a real recording is one unit, as the tool's own count says.
void TestPacketCensus::realRecording()
{
    QFETCH(double, lostShare);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("cam0_1.ts");
    QVERIFY(makeTransportStream(path, 2));
    if (lostShare > 0)
        QVERIFY(nullOutMiddle(path, lostShare));

    const FileCensus read = censusOfFile(path);

    QVERIFY(read.complete);
    const PidTally &pictures = read.census.tally(video);
    QCOMPARE(pictures.units, qint64(videoPacketCount(path)));
    QCOMPARE(pictures.unitsBeforeKey, qint64(0));
    // Both sides are booleans: damage must show up when packets were overwritten, and must not
    // when the file is whole.
    QCOMPARE(pictures.damagedUnits > 0, lostShare > 0);
    const PidTally &sound = read.census.tally(0x101);
    QVERIFY(sound.framed);
    QVERIFY(!pictures.framed);
    // Several frames of sound to a unit, each one packet of the tool's; at a gap,
    // the frame that lost its end may be counted or not.
    QVERIFY2(sound.frames > sound.units, qPrintable(QString::number(sound.frames)));
    const qint64 toolFrames = soundPacketCount(path);
    if (lostShare > 0)
        QVERIFY2(qAbs(sound.frames - toolFrames) <= 1,
                 qPrintable(QStringLiteral("%1 frames, the tool's %2").arg(sound.frames).arg(toolFrames)));
    else
        QCOMPARE(sound.frames, toolFrames);
}

QTEST_GUILESS_MAIN(TestPacketCensus)
#include "tst_packetcensus.moc"
