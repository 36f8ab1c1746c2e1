/*
 * Checks how frame lengths are read from MPEG audio and ADTS headers, and how frames are counted
 * in a stream that arrives in pieces. The header tests give a few bytes and expect the frame's
 * length, or 0 when they don't start a usable frame. The counting test feeds one AudioFrameCounter
 * piece by piece, and the total must not depend on where the cuts fall.
 */
#include "convert/audioframecounter.h"

#include <QtTest>

namespace {

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// An ADTS frame of length bytes, header included, without CRC.
QByteArray adtsFrame(int length)
{
    // The filler 0x55 never looks like the 0xFF of a sync word. The length must be at least 7, as
    // the header bytes are written into the frame afterwards.
    QByteArray frame(length, '\x55');
    frame[0] = char(0xFF);
    frame[1] = char(0xF1);
    frame[2] = char(0x50);
    // The 13-bit length is spread over three bytes: 371 gives 0 in the two low bits here, 46
    // (0x2E) in the next byte and 3 in the top bits of the one after, 46 * 8 + 3. 8191 is
    // therefore the longest.
    frame[3] = char(0x80 | ((length >> 11) & 0x03));
    frame[4] = char((length >> 3) & 0xFF);
    frame[5] = char(((length & 0x07) << 5) | 0x1F);
    frame[6] = char(0xFC);
    return frame;
}

} // namespace

class TestAudioFrameCounter : public QObject
{
    Q_OBJECT

private slots:
    void mpegAudioFrameBytes_data();
    void mpegAudioFrameBytes();
    void adtsFrameBytes_data();
    void adtsFrameBytes();
    void countsFramesFedInPieces_data();
    void countsFramesFedInPieces();
};

void TestAudioFrameCounter::mpegAudioFrameBytes_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("length");

    QTest::newRow("MPEG-1 layer II, 64 kbit/s, 48 kHz") << bytes("FFFD44C4") << 192;
    QTest::newRow("MPEG-1 layer II, 384 kbit/s, 48 kHz") << bytes("FFFDE4C4") << 1152;
    // 144 * 128000 / 44100 is 417.96, rounded down to 417; the padding bit of the next row adds
    // one byte.
    QTest::newRow("MPEG-1 layer III, 128 kbit/s, 44.1 kHz") << bytes("FFFB9000") << 417;
    QTest::newRow("the same, padded") << bytes("FFFB9200") << 418;
    QTest::newRow("MPEG-2 layer III, 64 kbit/s, 22.05 kHz") << bytes("FFF38000") << 208;
    QTest::newRow("MPEG-1 layer I, 32 kbit/s, 44.1 kHz") << bytes("FFFF1000") << 32;
    // This row and those below each spoil one field of the valid header FFFB9000, and 0 is the
    // answer to all of them.
    QTest::newRow("reserved version") << bytes("FFEB9000") << 0;
    QTest::newRow("reserved layer") << bytes("FFF99000") << 0;
    QTest::newRow("free bitrate") << bytes("FFFB0000") << 0;
    QTest::newRow("bad bitrate") << bytes("FFFBF000") << 0;
    QTest::newRow("reserved sample rate") << bytes("FFFB9C00") << 0;
    QTest::newRow("no sync") << bytes("FF7B9000") << 0;
}

void TestAudioFrameCounter::mpegAudioFrameBytes()
{
    QFETCH(QByteArray, header);
    QFETCH(int, length);
    // The leading :: is needed because the test slot has the same name and would hide the function
    // under test.
    QCOMPARE(::mpegAudioFrameBytes(reinterpret_cast<const uchar *>(header.constData())), length);
}

void TestAudioFrameCounter::adtsFrameBytes_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("length");

    QTest::newRow("371 bytes") << adtsFrame(371).left(7) << 371;
    QTest::newRow("the longest") << adtsFrame(8191).left(7) << 8191;
    QTest::newRow("shorter than its header") << adtsFrame(7).left(7) << 0;
    // With a CRC, its header takes 9 bytes.
    const auto withCrc = [](int length) {
        QByteArray header = adtsFrame(length).left(7);
        // Clearing the lowest bit says that a CRC follows, which moves the least valid length from
        // 8 to 10.
        header[1] = char(0xF0);
        return header;
    };
    QTest::newRow("with CRC, shorter than its header") << withCrc(8) << 0;
    QTest::newRow("with CRC, no more than its header") << withCrc(9) << 0;
    QTest::newRow("with CRC, 10 bytes") << withCrc(10) << 10;
    QTest::newRow("MPEG audio, not ADTS") << bytes("FFFD44C40000FF") << 0;
}

void TestAudioFrameCounter::adtsFrameBytes()
{
    QFETCH(QByteArray, header);
    QFETCH(int, length);
    QCOMPARE(::adtsFrameBytes(reinterpret_cast<const uchar *>(header.constData())), length);
}

void TestAudioFrameCounter::countsFramesFedInPieces_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("piece");
    QTest::addColumn<qint64>("frames");

    // 4 + 188 bytes make the 192 that this header announces. The 0xFF filler tempts a counter that
    // searches for sync bytes instead of skipping by length.
    const QByteArray mp2 = bytes("FFFD44C4") + QByteArray(188, '\xFF');
    const QByteArray aac = adtsFrame(300) + adtsFrame(371) + adtsFrame(8);
    const int mpeg = int(AudioFrameCounter::Kind::MpegAudio);
    const int adts = int(AudioFrameCounter::Kind::Adts);
    QTest::newRow("MPEG audio, whole") << mpeg << mp2.repeated(10) << 10000 << qint64(10);
    QTest::newRow("MPEG audio, byte by byte") << mpeg << mp2.repeated(10) << 1 << qint64(10);
    QTest::newRow("MPEG audio, cut in odd pieces") << mpeg << mp2.repeated(10) << 7 << qint64(10);
    QTest::newRow("ADTS, byte by byte") << adts << aac.repeated(3) << 1 << qint64(9);
    // Cutting 100 bytes leaves the last 200 of the first frame, which don't count, then two whole
    // frames and three more.
    QTest::newRow("ADTS after the end of a frame cut off") << adts << aac.mid(100) + aac << 5 << qint64(3 + 2);
    QTest::newRow("garbage with sync bytes before the first frame")
        << adts << bytes("00FFFF12FF00FF") + aac << 3 << qint64(3);
    QTest::newRow("a kind that is not counted") << int(AudioFrameCounter::Kind::None) << aac << 10 << qint64(0);
}

void TestAudioFrameCounter::countsFramesFedInPieces()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, stream);
    QFETCH(int, piece);
    QFETCH(qint64, frames);

    AudioFrameCounter counter{AudioFrameCounter::Kind(kind)};
    qint64 counted = 0;
    for (int at = 0; at < stream.size(); at += piece) {
        const QByteArray part = stream.mid(at, piece);
        // The same counter takes all the pieces, so it has to remember a frame or header cut in
        // two; each call returns only the frames it added.
        counted += counter.feed(reinterpret_cast<const uchar *>(part.constData()), part.size());
    }
    QCOMPARE(counted, frames);
}

QTEST_GUILESS_MAIN(TestAudioFrameCounter)
#include "tst_audioframecounter.moc"
