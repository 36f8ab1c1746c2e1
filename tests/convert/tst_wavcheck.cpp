/*
 * Checks the count of audio bytes in a WAV against the size of the raw audio it was made from.
 * initTestCase converts one second of raw audio; later tests cut or patch copies of that WAV, or
 * build small files from chunks, and ask wavDataChunkBytes what is really there.
 * expectedWavDataBytes gives the figure to compare with. A file without a readable data chunk
 * counts as -1, while an empty data chunk counts as 0.
 */
#include "convert/conversionarguments.h"
#include "convert/wavcheck.h"
#include "support/mediafixtures.h"
#include "support/testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// RIFF pads an odd payload with one zero byte that the size field leaves out: "abc" gives a size
// of 3 and 4 + 4 + 3 + 1 = 12 bytes.
QByteArray chunk(const QByteArray &id, const QByteArray &payload)
{
    QByteArray bytes = id + littleEndian32(quint32(payload.size())) + payload;
    if (payload.size() % 2)
        bytes += '\0';
    return bytes;
}

// 16-bit mono PCM at 16 kHz, as the conversion writes it.
QByteArray formatChunk()
{
    QByteArray payload;
    payload += QByteArray::fromHex("0100" "0100");     // PCM, one channel
    // Sample rate, then bytes per second: 16000 samples of 2 bytes make 32000.
    payload += littleEndian32(16000) + littleEndian32(32000);
    payload += QByteArray::fromHex("0200" "1000");     // block align 2, 16 bits
    return chunk("fmt ", payload);
}

QByteArray riffWave(const QByteArray &chunks)
{
    // The RIFF size covers "WAVE" and the chunks, but not the 8 bytes in front of them.
    return "RIFF" + littleEndian32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

} // namespace

class TestWavCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void realConversionHoldsEverySample_data();
    void realConversionHoldsEverySample();
    void truncatedCopyHoldsFewerBytes_data();
    void truncatedCopyHoldsFewerBytes();
    void unfinalisedSizeCountsToEndOfFile_data();
    void unfinalisedSizeCountsToEndOfFile();
    void handMadeChunks_data();
    void handMadeChunks();
    void notAWav_data();
    void notAWav();
    void missingFile();
    void expectedWavDataBytes_data();
    void expectedWavDataBytes();

private:
    QTemporaryDir dir;
    // Shared by the tests, which change copies and leave these two files as they are.
    QString raw;
    QString wav;
};

// Qt Test runs this before the data functions, so those can already read raw and wav.
void TestWavCheck::initTestCase()
{
    QVERIFY(dir.isValid());
    raw = dir.filePath("audio1.raw");
    wav = dir.filePath("audio1.wav");
    QVERIFY(makeRawAudio(raw, 1));
    QVERIFY(runFfmpeg(audioConversionArguments(raw, wav)));
}

void TestWavCheck::realConversionHoldsEverySample_data()
{
    QTest::addColumn<QByteArray>("rawBytes");

    const QByteArray samples = readFile(raw);
    QTest::newRow("one second") << samples;
    // The extra byte is half of a 16-bit sample and must not show in the data.
    QTest::newRow("odd byte count") << samples + 'x';
    QTest::newRow("single byte") << QByteArray("x");
}

void TestWavCheck::realConversionHoldsEverySample()
{
    QFETCH(QByteArray, rawBytes);
    const QString rawCopy = dir.filePath("odd.raw");
    QVERIFY(writeFile(rawCopy, rawBytes));
    const QString wavCopy = dir.filePath("odd.wav");
    // A WAV left by the row before would satisfy the check for existence below.
    QFile::remove(wavCopy);
    // Judged by the output, as the audio stage does: a lone byte makes the tool fail
    // yet still leave a WAV.
    runFfmpeg(audioConversionArguments(rawCopy, wavCopy));
    QVERIFY(QFile::exists(wavCopy));

    QCOMPARE(wavDataChunkBytes(wavCopy), ::expectedWavDataBytes(rawBytes.size()));
}

void TestWavCheck::truncatedCopyHoldsFewerBytes_data()
{
    QTest::addColumn<int>("bytesCut");

    QTest::newRow("one byte") << 1;
    QTest::newRow("a thousand bytes") << 1000;
}

void TestWavCheck::truncatedCopyHoldsFewerBytes()
{
    QFETCH(int, bytesCut);
    const QByteArray whole = readFile(wav);
    const QString cut = dir.filePath("cut.wav");
    // The header still declares the full size, so the count has to come from the bytes present.
    // 32000 data bytes with 1000 cut leave 31000.
    QVERIFY(writeFile(cut, whole.left(whole.size() - bytesCut)));

    QCOMPARE(wavDataChunkBytes(cut), ::expectedWavDataBytes(QFileInfo(raw).size()) - bytesCut);
}

void TestWavCheck::unfinalisedSizeCountsToEndOfFile_data()
{
    QTest::addColumn<quint32>("declaredSize");

    QTest::newRow("0xFFFFFFFF") << 0xFFFFFFFFu;
    // A size of 0 with bytes after it is read as not filled in; compare the empty data chunk
    // further down, which has nothing after it.
    QTest::newRow("0") << 0u;
}

void TestWavCheck::unfinalisedSizeCountsToEndOfFile()
{
    QFETCH(quint32, declaredSize);
    QByteArray bytes = readFile(wav);
    const int dataHeader = bytes.indexOf("data");
    QVERIFY(dataHeader > 0);
    // The size field follows the four letters of the id.
    bytes.replace(dataHeader + 4, 4, littleEndian32(declaredSize));
    const int bytesCut = 333;
    bytes.chop(bytesCut);
    const QString unfinalised = dir.filePath("unfinalised.wav");
    QVERIFY(writeFile(unfinalised, bytes));

    QCOMPARE(wavDataChunkBytes(unfinalised), ::expectedWavDataBytes(QFileInfo(raw).size()) - bytesCut);
}

void TestWavCheck::handMadeChunks_data()
{
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<qint64>("dataBytes");

    const QByteArray samples(10, '\x7f');
    // Stepping 3 bytes over "abc" without the pad byte would land one byte early and miss "data".
    QTest::newRow("odd-sized chunk before data is padded")
        << riffWave(formatChunk() + chunk("junk", "abc") + chunk("data", samples)) << qint64(10);
    QTest::newRow("data before a trailing chunk")
        << riffWave(formatChunk() + chunk("data", samples) + chunk("LIST", "INFOxxxx")) << qint64(10);
    QTest::newRow("empty data chunk, nothing after") << riffWave(formatChunk() + chunk("data", ""))
                                                     << qint64(0);
    // 1000 bytes are declared and 10 are there; the smaller number counts.
    QTest::newRow("declared beyond the end of the file")
        << riffWave(formatChunk() + "data" + littleEndian32(1000) + samples) << qint64(10);
}

void TestWavCheck::handMadeChunks()
{
    QFETCH(QByteArray, fileBytes);
    QFETCH(qint64, dataBytes);
    const QString path = dir.filePath("handmade.wav");
    QVERIFY(writeFile(path, fileBytes));

    QCOMPARE(wavDataChunkBytes(path), dataBytes);
}

void TestWavCheck::notAWav_data()
{
    QTest::addColumn<QByteArray>("fileBytes");

    const QByteArray real = readFile(wav);
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text") << QByteArray("Duration: 00:00:01.00\n");
    QTest::newRow("RIFF but not WAVE") << ("RIFF" + littleEndian32(4) + "AVI ");
    QTest::newRow("no data chunk") << riffWave(formatChunk());
    // LIST claims 5000 bytes but 4 follow, so no data chunk can be reached.
    QTest::newRow("chunk running past the end before data")
        << riffWave(formatChunk() + "LIST" + littleEndian32(5000) + "INFO");
    // Keeps the id and two of the four size bytes.
    QTest::newRow("cut inside the data chunk header") << real.left(real.indexOf("data") + 6);
}

void TestWavCheck::notAWav()
{
    QFETCH(QByteArray, fileBytes);
    const QString path = dir.filePath("broken.wav");
    QVERIFY(writeFile(path, fileBytes));

    QCOMPARE(wavDataChunkBytes(path), qint64(-1));
}

void TestWavCheck::missingFile()
{
    QCOMPARE(wavDataChunkBytes(dir.filePath("missing.wav")), qint64(-1));
}

void TestWavCheck::expectedWavDataBytes_data()
{
    QTest::addColumn<qint64>("rawBytes");
    QTest::addColumn<qint64>("dataBytes");

    QTest::newRow("empty") << qint64(0) << qint64(0);
    QTest::newRow("half a sample") << qint64(1) << qint64(0);
    QTest::newRow("whole samples") << qint64(32000) << qint64(32000);
    // Whole 2-byte samples count: 32001 / 2 gives 16000 samples, and 16000 * 2 = 32000.
    QTest::newRow("trailing odd byte") << qint64(32001) << qint64(32000);
}

void TestWavCheck::expectedWavDataBytes()
{
    QFETCH(qint64, rawBytes);
    QFETCH(qint64, dataBytes);

    QCOMPARE(::expectedWavDataBytes(rawBytes), dataBytes);
}

QTEST_GUILESS_MAIN(TestWavCheck)
#include "tst_wavcheck.moc"
