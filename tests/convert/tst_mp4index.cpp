/*
 * Tests the reader that takes track sizes, data ends and duration from an MP4's boxes. Small
 * builders nest byte arrays into a moov box, which goes straight to the parser with a file size of
 * the test's choosing; captured, damaged and freshly converted files go through the file reader
 * instead. Valid input is compared with known figures, and broken input has to give one exact
 * problem text and no tracks. The fresh conversion is made in initTestCase, before the data
 * functions that need its path.
 */
#include "convert/conversionarguments.h"
#include "convert/mp4index.h"
#include "convert/mp4verification.h"
#include "support/mediafixtures.h"
#include "support/testfiles.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <limits>

namespace {

// QFINDTESTDATA gives an empty path when the file is not found, so a missing capture shows up as a
// failed read in the test that uses it.
QString captured(const QString &name)
{
    return QFINDTESTDATA(QStringLiteral("data/") + name);
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray bigEndian64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The size counts its own 8-byte header: a body of 4 bytes gives a box of size 12.
QByteArray box(const QByteArray &type, const QByteArray &body)
{
    return bigEndian32(quint32(8 + body.size())) + type + body;
}

// Puts the version byte and three zero flag bytes before the body, so the first field of a full
// box lies 12 bytes from its start.
QByteArray fullBox(const QByteArray &type, const QByteArray &body, char version = 0)
{
    return box(type, version + QByteArray(3, '\0') + body);
}

// The same box with a 64-bit size after its type.
QByteArray withWideHeader(const QByteArray &built)
{
    // Size 1 says that the real size follows the type in 64 bits. The header grows from 8 to 16
    // bytes, so the stated size is 8 more than before.
    return bigEndian32(1) + built.mid(4, 4) + bigEndian64(quint64(built.size() + 8)) + built.mid(8);
}

// The same box with size 0: it runs to the end of what holds it.
QByteArray runningToEnd(const QByteArray &built)
{
    // The parser has to take the end from the parent box, so this suits only the last child.
    return bigEndian32(0) + built.mid(4);
}

// The fields mvhd and mdhd share: creation time, modification time, timescale, duration. Version 1
// widens the times and the duration to 64 bits but not the timescale. Any other version gets the
// 32-bit layout, where a larger duration would be truncated.
QByteArray times(quint32 timescale, quint64 duration, char version)
{
    if (version == 1)
        return bigEndian64(0) + bigEndian64(0) + bigEndian32(timescale) + bigEndian64(duration);
    return bigEndian32(0) + bigEndian32(0) + bigEndian32(timescale) + bigEndian32(quint32(duration));
}

QByteArray movieHeader(quint32 timescale, quint64 duration, char version = 0)
{
    // The 80 zero bytes fill the rest of the header, which makes a version 0 mvhd 108 bytes long:
    // 8 of header, 4 of version and flags, 16 of times and 80 of filling.
    return fullBox("mvhd", times(timescale, duration, version) + QByteArray(80, '\0'), version);
}

// A sampleSize other than 0 applies to all samples and needs no entries. With 0, each sample has
// its own entry. The count is passed separately and not checked against the list.
QByteArray sampleSizes(quint32 sampleSize, quint32 count, const QList<quint32> &sizes = {})
{
    QByteArray entries;
    for (const quint32 size : sizes)
        entries += bigEndian32(size);
    return fullBox("stsz", bigEndian32(sampleSize) + bigEndian32(count) + entries);
}

// Each run: the first chunk it applies to and its samples per chunk.
QByteArray chunkRuns(const QList<QPair<quint32, quint32>> &runs)
{
    QByteArray entries;
    // The third number is the sample description index; each run takes 12 bytes.
    for (const auto &run : runs)
        entries += bigEndian32(run.first) + bigEndian32(run.second) + bigEndian32(1);
    return fullBox("stsc", bigEndian32(quint32(runs.size())) + entries);
}

QByteArray chunkOffsets(const QList<quint32> &offsets)
{
    QByteArray entries;
    for (const quint32 offset : offsets)
        entries += bigEndian32(offset);
    return fullBox("stco", bigEndian32(quint32(offsets.size())) + entries);
}

// The 64-bit form of the chunk table, for offsets past 4 GB.
QByteArray wideChunkOffsets(const QList<quint64> &offsets)
{
    QByteArray entries;
    for (const quint64 offset : offsets)
        entries += bigEndian64(offset);
    return fullBox("co64", bigEndian32(quint32(offsets.size())) + entries);
}

// A table box whose count claims more than the entries it holds.
QByteArray overcounted(const QByteArray &type, const QByteArray &entries)
{
    // The count is the largest 32 bits hold, so a parser that trusted it would read far outside
    // the box.
    return fullBox(type, bigEndian32(0xFFFFFFFFu) + entries);
}

// Nests the boxes as a real track does: trak holds tkhd and mdia, which holds mdhd, hdlr and minf,
// which holds stbl. The handler type, such as vide or soun, tells the kind of track. The version
// reaches only mdhd.
QByteArray track(const QByteArray &handler, quint32 timescale, quint64 duration,
                 const QByteArray &sampleTables, char version = 0)
{
    const QByteArray handlerBox = fullBox("hdlr", bigEndian32(0) + handler + QByteArray(12, '\0') + "name");
    const QByteArray media = fullBox("mdhd", times(timescale, duration, version) + bigEndian32(0), version)
                             + handlerBox + box("minf", box("stbl", sampleTables));
    return box("trak", fullBox("tkhd", QByteArray(80, '\0')) + box("mdia", media));
}

// Five samples in three chunks that end at 130, 470 and 350.
QByteArray fiveSampleTables()
{
    // The run {1, 2} lasts until the next one begins, so chunks 1 and 2 hold two samples each and
    // chunk 3 holds one: 100 + 10 + 20, 400 + 30 + 40 and 300 + 50. The furthest end is in the
    // middle chunk, so taking the last chunk's end would be caught.
    return sampleSizes(0, 5, {10, 20, 30, 40, 50}) + chunkRuns({{1, 2}, {3, 1}}) + chunkOffsets({100, 400, 300});
}

QByteArray movie(const QByteArray &children)
{
    return box("moov", children);
}

// The file size is only a number here, so offsets of several gigabytes can be tested without such
// a file.
Mp4Index parse(const QByteArray &moov, qint64 fileSize)
{
    return parseMovieBox(moov.constData(), moov.size(), fileSize);
}

// Works on its own copy, so one captured file can serve many rows.
QByteArray overwritten32(QByteArray bytes, int at, quint32 value)
{
    return bytes.replace(at, 4, bigEndian32(value));
}

// Where the first box of this type after `from` starts; ffmpeg's boxes are easy to find by name.
int boxAt(const QByteArray &bytes, const char *type, int from = 0)
{
    // The type follows the 4-byte size, hence the step back. A type that is not found gives -5,
    // which the order checks in damagedFiles_data reject for the boxes they cover.
    return bytes.indexOf(type, from) - 4;
}

quint32 sizeAt(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

} // namespace

class TestMp4Index : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ffmpegFiles_data();
    void ffmpegFiles();
    void secondsAsTheToolPrintsThem_data();
    void secondsAsTheToolPrintsThem();
    void damagedFiles_data();
    void damagedFiles();
    void handMadeMovies_data();
    void handMadeMovies();
    void malformedMovies_data();
    void malformedMovies();
    void missingFileSaysWhy();
    void largeMovieIsQuick();

private:
    QTemporaryDir dir;
    // Set in initTestCase and read by a data function; Qt Test runs initTestCase before either the
    // data functions or the tests.
    QString freshConversion;
};

void TestMp4Index::initTestCase()
{
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("cam0_12.ts");
    QVERIFY(makeTransportStream(source, 3));
    freshConversion = dir.filePath("cam0_12.mp4");
    QVERIFY(runFfmpeg(videoConversionArguments(source, freshConversion, false)));
}

// Made once from short transport streams of lavfi's testsrc and sine as MPEG-2 video
// and MP2 audio, converted as the application does (-map 0 -c copy -f mp4), one with
// -movflags +faststart, the PCM one with -c:a pcm_s16le -f mov; all with -threads 1
// and the bitexact flags. The expected figures are ffprobe's, taken then:
// nb_read_packets of -count_packets -show_streams (nb_frames for the PCM track, which
// ffmpeg reads in packets of many samples), the sizes of -show_packets added up, the
// largest pos + size of each track's packets, and the format duration.
void TestMp4Index::ffmpegFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("pictures");
    QTest::addColumn<qint64>("pictureBytes");
    QTest::addColumn<qint64>("sounds");
    QTest::addColumn<qint64>("soundBytes");
    QTest::addColumn<QList<qint64>>("dataEnds");
    QTest::addColumn<double>("seconds");

    QTest::newRow("video and audio, moov last")
        << "mp4_video_audio.mp4" << qint64(25) << qint64(12834) << qint64(42) << qint64(8064)
        << QList<qint64>{20366, 20942} << 1.011;
    QTest::newRow("video only, moov first")
        << "mp4_video_faststart.mp4" << qint64(50) << qint64(19628) << qint64(0) << qint64(0)
        << QList<qint64>{20713} << 2.0;
    // Figures are summed over all tracks of one handler, so both video tracks go into the picture
    // counts, while the data ends stay one per track, in file order.
    QTest::newRow("two videos and audio")
        << "mp4_two_video_audio.mp4" << qint64(25 + 30) << qint64(9644 + 8383) << qint64(39) << qint64(8150)
        << QList<qint64>{25357, 25803, 26221} << 1.019;
    // PCM is counted by sample, not by packet: 8064 samples of 2 bytes make 16128 bytes.
    QTest::newRow("PCM of one sample size, in a MOV")
        << "mp4_pcm_in_mov.mp4" << qint64(25) << qint64(12834) << qint64(8064) << qint64(16128)
        << QList<qint64>{27814, 28998} << 1.011;
}

void TestMp4Index::ffmpegFiles()
{
    QFETCH(QString, name);
    QFETCH(qint64, pictures);
    QFETCH(qint64, pictureBytes);
    QFETCH(qint64, sounds);
    QFETCH(qint64, soundBytes);
    QFETCH(QList<qint64>, dataEnds);
    QFETCH(double, seconds);

    // Has to stay empty: it reports trouble reading the file, while index.problem reports trouble
    // with its contents.
    QString readFailure;
    const Mp4Index index = readMp4Index(captured(name), &readFailure);

    QVERIFY2(index.readable, qPrintable(index.problem));
    QVERIFY(index.problem.isEmpty());
    QVERIFY(readFailure.isEmpty());
    QCOMPARE(index.samples("vide"), pictures);
    QCOMPARE(index.bytes("vide"), pictureBytes);
    QCOMPARE(index.samples("soun"), sounds);
    QCOMPARE(index.bytes("soun"), soundBytes);
    QList<qint64> ends;
    for (const Mp4Track &track : index.tracks)
        ends << track.dataEnd;
    QCOMPARE(ends, dataEnds);
    // The duration comes from a division, so it is compared within a tiny tolerance.
    QVERIFY2(qAbs(index.seconds - seconds) < 1e-6, qPrintable(QString::number(index.seconds)));
}

void TestMp4Index::secondsAsTheToolPrintsThem_data()
{
    QTest::addColumn<QString>("path");

    for (const char *name : {"mp4_video_audio.mp4", "mp4_video_faststart.mp4", "mp4_two_video_audio.mp4",
                             "mp4_pcm_in_mov.mp4"})
        QTest::newRow(name) << captured(name);
    QTest::newRow("converted now") << freshConversion;
}

void TestMp4Index::secondsAsTheToolPrintsThem()
{
    QFETCH(QString, path);

    const Mp4Index index = readMp4Index(path);

    QVERIFY2(index.readable, qPrintable(index.problem));
    const double printed = probeDuration(path);
    // The tool prints fewer digits than the index holds, so a gap below a hundredth passes: 1.011
    // against a printed 1.01, for example.
    QVERIFY2(printed > 0 && qAbs(index.seconds - printed) < 0.01,
             qPrintable(QStringLiteral("index %1, tool %2").arg(index.seconds).arg(printed)));
}

void TestMp4Index::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");

    const QByteArray moovLast = readFile(captured("mp4_video_audio.mp4"));
    // The search starts at the mdat because the moov comes after it in this capture; the tables
    // are then looked for from the moov on, so bytes of the media data cannot be mistaken for
    // them.
    const int movie = boxAt(moovLast, "moov", boxAt(moovLast, "mdat"));
    const int media = boxAt(moovLast, "mdat");
    const int videoSizes = boxAt(moovLast, "stsz", movie);
    const int videoOffsets = boxAt(moovLast, "stco", movie);
    const int sampleTable = boxAt(moovLast, "stbl", movie);
    // Guards the offsets before bytes are overwritten at them; a box that was not found would
    // break this order.
    QVERIFY(media > 0 && movie > media && videoSizes > movie && videoOffsets > videoSizes);
    // Entries begin 16 bytes into the stco: 8 of header, 4 of version and flags, 4 of count. The
    // last of 25 is 24 entries of 4 bytes further on. The next check confirms the count.
    const int lastOffset = videoOffsets + 16 + 4 * 24;
    QCOMPARE(sizeAt(moovLast, videoOffsets + 12), 25u);

    QTest::newRow("cut in the mdat") << moovLast.left(media + 1000) << "cut short";
    // Five of the eight header bytes are left, so the size can be read but not the whole type.
    QTest::newRow("cut in the mdat header") << moovLast.left(media + 5) << "cut short";
    QTest::newRow("cut in the moov header") << moovLast.left(movie + 4) << "cut short";
    QTest::newRow("cut in the moov") << moovLast.left(movie + 900) << "cut short";
    QTest::newRow("one byte short") << moovLast.left(moovLast.size() - 1) << "cut short";
    // The cut falls exactly between two boxes, so nothing looks truncated and only the missing
    // moov gives it away.
    QTest::newRow("no moov") << moovLast.left(movie) << "no moov box";
    QTest::newRow("moov renamed") << QByteArray(moovLast).replace(movie + 4, 4, "free") << "no moov box";
    // Size 0 stretches the mdat to the end of the file, so the moov becomes part of its payload.
    QTest::newRow("mdat of size 0 takes in the moov") << overwritten32(moovLast, media, 0) << "no moov box";
    QTest::newRow("mdat of a huge size") << overwritten32(moovLast, media, 0xFFFFFFFFu) << "cut short";
    QTest::newRow("mdat of a size below its header") << overwritten32(moovLast, media, 7) << "invalid box size";
    // With size 1 the next 8 bytes are taken as a 64-bit size. They are the mvhd's own size and
    // name, which together make a number of hundreds of billions, far past the end of the file.
    QTest::newRow("moov of size 1 reads the mvhd header as its size")
        << overwritten32(moovLast, movie, 1) << "cut short";
    // The moov is the last box, so running to the end gives it the extent it had, and the file
    // stays readable.
    QTest::newRow("moov of size 0 runs to the end of the file") << overwritten32(moovLast, movie, 0) << "";
    // The count lies 16 bytes in, after the header, the version and flags, and the common sample
    // size.
    QTest::newRow("stsz counting far beyond its box")
        << overwritten32(moovLast, videoSizes + 16, 0x7FFFFFFFu) << "table larger than its box";
    // The last picture now starts on the file's final byte, so its end lies outside.
    QTest::newRow("stco putting a picture past the end of the file")
        << overwritten32(moovLast, lastOffset, quint32(moovLast.size() - 1)) << "samples beyond the end of the file";
    QTest::newRow("stbl larger than its minf")
        << overwritten32(moovLast, sampleTable, sizeAt(moovLast, sampleTable) + 8) << "box larger than its parent";
    // The first trak follows the 8-byte moov header and the 108-byte mvhd; 0x10000 bytes are more
    // than the moov has left.
    QTest::newRow("trak larger than its moov")
        << overwritten32(moovLast, movie + 8 + 108, 0x10000) << "box larger than its parent";

    const QByteArray moovFirst = readFile(captured("mp4_video_faststart.mp4"));
    const int firstMovie = boxAt(moovFirst, "moov");
    const int lastMedia = boxAt(moovFirst, "mdat");
    QVERIFY(firstMovie > 0 && lastMedia > firstMovie);
    QTest::newRow("moov first, cut in the mdat") << moovFirst.left(lastMedia + 5000) << "cut short";
    // All remaining boxes are whole, so the loss shows only when the sample offsets are held
    // against the file size.
    QTest::newRow("moov first, cut where the mdat begins")
        << moovFirst.left(lastMedia) << "samples beyond the end of the file";
    QTest::newRow("moov first, cut in the moov") << moovFirst.left(firstMovie + 500) << "cut short";
    // Appends a complete copy of the moov, cut out by its own size field, so both are valid and
    // only their number is wrong.
    QTest::newRow("moov first, and once more at the end")
        << moovFirst + moovFirst.mid(firstMovie, int(sizeAt(moovFirst, firstMovie))) << "more than one moov box";
}

void TestMp4Index::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const QString path = dir.filePath("damaged.mp4");
    QVERIFY(writeFile(path, bytes));

    QString readFailure;
    const Mp4Index index = readMp4Index(path, &readFailure);

    QCOMPARE(index.problem, problem);
    QCOMPARE(index.readable, problem.isEmpty());
    // Damaged contents are not a read failure, so the two reports must not be mixed up.
    QVERIFY2(readFailure.isEmpty(), "the file itself could be read");
    if (!index.readable)
        QCOMPARE(index.tracks.size(), 0);
}

void TestMp4Index::handMadeMovies_data()
{
    QTest::addColumn<QByteArray>("moov");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<int>("trackCount");
    QTest::addColumn<qint64>("samples");
    QTest::addColumn<qint64>("sampleBytes");
    QTest::addColumn<qint64>("dataEnd");
    QTest::addColumn<double>("seconds");

    // 1000 units at 1000 a second: a movie of one second, shared by the rows where duration is not
    // the point.
    const QByteArray second = movieHeader(1000, 1000);
    QTest::newRow("sizes that vary, in runs of chunks")
        << movie(second + track("vide", 90000, 90000, fiveSampleTables())) << qint64(1000) << 1 << qint64(5)
        << qint64(150) << qint64(470) << 1.0;
    // 980 + 10 + 10 is exactly 1000: an end equal to the file size is still inside. The malformed
    // rows have the same table one byte further on.
    QTest::newRow("last sample ends where the file does")
        << movie(second + track("soun", 100, 100, sampleSizes(0, 2, {10, 10}) + chunkRuns({{1, 2}})
                                                    + chunkOffsets({980})))
        << qint64(1000) << 1 << qint64(2) << qint64(20) << qint64(1000) << 1.0;
    // Two chunks of 24000 samples of 2 bytes take 48000 bytes each, so the second ends at
    // 6000000000 + 48000.
    QTest::newRow("one size for all, 64-bit offsets past 4 GB")
        << movie(second + track("soun", 48000, 48000, sampleSizes(2, 48000) + chunkRuns({{1, 24000}})
                                                          + wideChunkOffsets({5000000000, 6000000000})))
        << qint64(7000000000) << 1 << qint64(48000) << qint64(96000) << qint64(6000048000) << 1.0;
    // Two chunks of two could hold four samples but there are three: the first ends at 10 + 1 + 2
    // = 13, the second holds only the 3-byte sample and ends at 23.
    QTest::newRow("chunks with room for more samples than there are")
        << movie(second + track("soun", 100, 100, sampleSizes(0, 3, {1, 2, 3}) + chunkRuns({{1, 2}})
                                                    + chunkOffsets({10, 20})))
        << qint64(100) << 1 << qint64(3) << qint64(6) << qint64(23) << 1.0;
    // 5000000000 units do not fit 32 bits; at 1000 a second they make 5000000 seconds. The track
    // lasts only 1000 seconds, so this also shows that the movie's duration comes first.
    QTest::newRow("64-bit movie times")
        << movie(movieHeader(1000, 5000000000, 1) + track("vide", 90000, 90000000, sampleSizes(0, 0)))
        << qint64(100) << 1 << qint64(0) << qint64(0) << qint64(0) << 5000000.0;
    QTest::newRow("64-bit track times, no movie duration")
        << movie(movieHeader(1000, 0) + track("vide", 90000, 450000000000, sampleSizes(0, 0), 1))
        << qint64(100) << 1 << qint64(0) << qint64(0) << qint64(0) << 5000000.0;
    // A movie duration of 0 counts as unknown. The tracks last 180000 / 90000 = 2 and 144000 /
    // 48000 = 3 seconds, and the longer one is taken.
    QTest::newRow("no movie duration: the longest track")
        << movie(movieHeader(1000, 0) + track("vide", 90000, 180000, sampleSizes(0, 0))
                 + track("soun", 48000, 144000, sampleSizes(0, 0)))
        << qint64(100) << 2 << qint64(0) << qint64(0) << qint64(0) << 3.0;
    QTest::newRow("no movie header: the longest track")
        << movie(track("vide", 25, 50, sampleSizes(0, 0))) << qint64(100) << 1 << qint64(0) << qint64(0)
        << qint64(0) << 2.0;
    // An empty moov is readable, with a duration of -1 to say that none is known.
    QTest::newRow("nothing that plays") << movie(QByteArray()) << qint64(8) << 0 << qint64(0) << qint64(0)
                                        << qint64(0) << -1.0;
    // The size 0 track has to come last, since it takes in the rest of the moov. Its sample table
    // is empty, which is accepted as a track without samples.
    QTest::newRow("64-bit and to-the-end sizes, other boxes stepped over")
        << movie(box("free", "junk") + second + withWideHeader(track("vide", 90000, 90000, fiveSampleTables()))
                 + box("udta", "meta") + runningToEnd(track("soun", 100, 100, QByteArray())))
        << qint64(1000) << 2 << qint64(5) << qint64(150) << qint64(470) << 1.0;
    QTest::newRow("moov with a 64-bit size")
        << withWideHeader(movie(second + track("vide", 90000, 90000, fiveSampleTables()))) << qint64(1000) << 1
        << qint64(5) << qint64(150) << qint64(470) << 1.0;
}

void TestMp4Index::handMadeMovies()
{
    QFETCH(QByteArray, moov);
    QFETCH(qint64, fileSize);
    QFETCH(int, trackCount);
    QFETCH(qint64, samples);
    QFETCH(qint64, sampleBytes);
    QFETCH(qint64, dataEnd);
    QFETCH(double, seconds);

    const Mp4Index index = parse(moov, fileSize);

    QVERIFY2(index.readable, qPrintable(index.problem));
    QCOMPARE(index.tracks.size(), trackCount);
    QCOMPARE(index.seconds, seconds);
    // There is no first track to look at, and first() must not be called on an empty list.
    if (trackCount == 0)
        return;
    const Mp4Track &first = index.tracks.first();
    QCOMPARE(first.sampleCount, samples);
    QCOMPARE(first.sampleBytes, sampleBytes);
    QCOMPARE(first.dataEnd, dataEnd);
}

void TestMp4Index::malformedMovies_data()
{
    QTest::addColumn<QByteArray>("moov");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<QString>("problem");

    const QByteArray second = movieHeader(1000, 1000);
    const qint64 largest = std::numeric_limits<qint64>::max();
    // Puts the tables under test into an otherwise valid movie, so the expected problem can come
    // only from them.
    const auto withTables = [&second](const QByteArray &tables) {
        return movie(second + track("vide", 90000, 90000, tables));
    };
    const QByteArray whole = withTables(fiveSampleTables());

    QTest::newRow("nothing") << QByteArray() << qint64(0) << "no moov box";
    QTest::newRow("another box") << box("free", second) << qint64(1000) << "no moov box";
    QTest::newRow("moov longer than the bytes") << whole.left(whole.size() - 3) << qint64(1000) << "cut short";
    QTest::newRow("moov size below its header") << bigEndian32(4) + "moov" << qint64(8) << "invalid box size";
    QTest::newRow("child larger than the moov")
        << movie(bigEndian32(100) + "trak" + QByteArray(10, '\0')) << qint64(1000) << "box larger than its parent";
    // A box header needs 8 bytes and only 3 are left after the mvhd.
    QTest::newRow("bytes left over, too few for a header")
        << movie(second + QByteArray(3, '\0')) << qint64(1000) << "box larger than its parent";
    // A box with a 64-bit size has a 16-byte header, so a stated size of 8 cannot be true.
    QTest::newRow("64-bit size smaller than its header")
        << movie(bigEndian32(1) + "free" + bigEndian64(8)) << qint64(1000) << "invalid box size";
    QTest::newRow("64-bit size cut by its parent")
        << movie(bigEndian32(1) + "free") << qint64(1000) << "box larger than its parent";
    QTest::newRow("mvhd without its duration")
        << movie(fullBox("mvhd", bigEndian32(0) + bigEndian32(0) + bigEndian32(1000))) << qint64(1000)
        << "box too short for its fields";
    // The fields are laid out as in version 0, so only the version number itself can be the reason
    // for refusal.
    QTest::newRow("mdhd of an unknown version")
        << movie(track("vide", 90000, 90000, QByteArray(), 2)) << qint64(1000) << "unknown box version";
    QTest::newRow("stsz counting far beyond its box")
        << withTables(fullBox("stsz", bigEndian32(0) + bigEndian32(0xFFFFFFFFu) + bigEndian32(10)))
        << qint64(1000) << "table larger than its box";
    QTest::newRow("stsc counting beyond its box")
        << withTables(sampleSizes(0, 1, {10}) + overcounted("stsc", bigEndian32(1) + bigEndian32(1) + bigEndian32(1)))
        << qint64(1000) << "table larger than its box";
    QTest::newRow("stco counting beyond its box")
        << withTables(sampleSizes(0, 1, {10}) + chunkRuns({{1, 1}}) + overcounted("stco", bigEndian32(0)))
        << qint64(1000) << "table larger than its box";
    QTest::newRow("co64 counting beyond its box")
        << withTables(sampleSizes(0, 1, {10}) + chunkRuns({{1, 1}}) + overcounted("co64", bigEndian32(0)))
        << qint64(1000) << "table larger than its box";
    QTest::newRow("stsz without its count") << withTables(fullBox("stsz", bigEndian32(0))) << qint64(1000)
                                            << "box too short for its fields";
    QTest::newRow("compact sample sizes")
        << withTables(fullBox("stz2", bigEndian32(16) + bigEndian32(0))) << qint64(1000) << "compact sample sizes";
    // Two chunks of one sample each place two of the three samples; the third has no position.
    QTest::newRow("a sample in no chunk")
        << withTables(sampleSizes(0, 3, {1, 2, 3}) + chunkRuns({{1, 1}}) + chunkOffsets({10, 20})) << qint64(1000)
        << "samples without a chunk";
    QTest::newRow("no chunk offsets")
        << withTables(sampleSizes(0, 1, {5}) + chunkRuns({{1, 1}})) << qint64(1000) << "samples without a chunk";
    // Chunks are numbered from 1, so a run cannot start at 0.
    QTest::newRow("a run starting at chunk 0")
        << withTables(sampleSizes(0, 1, {5}) + chunkRuns({{0, 1}}) + chunkOffsets({10})) << qint64(1000)
        << "chunk runs out of order";
    QTest::newRow("runs out of order")
        << withTables(sampleSizes(0, 2, {5, 5}) + chunkRuns({{2, 1}, {1, 1}}) + chunkOffsets({10, 20, 30}))
        << qint64(1000) << "chunk runs out of order";
    // 981 + 10 + 10 = 1001, one byte past the end.
    QTest::newRow("a sample past the end of the file")
        << withTables(sampleSizes(0, 2, {10, 10}) + chunkRuns({{1, 2}}) + chunkOffsets({981})) << qint64(1000)
        << "samples beyond the end of the file";
    // Added in unsigned 64 bits, the offset and the 100 bytes would wrap round to 84 and look
    // harmless, so the check has to be made without that overflow.
    QTest::newRow("offset near the top of 64 bits")
        << withTables(sampleSizes(0, 1, {100}) + chunkRuns({{1, 1}}) + wideChunkOffsets({0xFFFFFFFFFFFFFFF0ull}))
        << largest << "samples beyond the end of the file";
    // The product is about 1.8e19, twice what a qint64 holds, so multiplying before checking would
    // overflow. Even the largest possible file size cannot contain it.
    QTest::newRow("one size for all, more bytes than 64 bits hold")
        << withTables(sampleSizes(0xFFFFFFFFu, 0xFFFFFFFFu) + chunkRuns({{1, 0xFFFFFFFFu}})
                      + wideChunkOffsets({0}))
        << largest << "samples beyond the end of the file";
    // Two samples of 4294967295 bytes still fit in the file of 10000000000; the third brings the
    // sum to 12884901885. The size has to be followed across the whole chunk.
    QTest::newRow("one chunk of sizes that vary, more than the file")
        << withTables(sampleSizes(0, 3, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}) + chunkRuns({{1, 3}})
                      + chunkOffsets({0}))
        << qint64(10000000000) << "samples beyond the end of the file";
    // A chunk of 0x80000000 such samples takes 2^63 - 2^31 bytes and just fits the largest file
    // size. Both chunks start at 0, so neither ends outside; only the sum over both passes 63
    // bits, which needs its own check.
    QTest::newRow("chunks on one another, their sum past 63 bits")
        << withTables(sampleSizes(0xFFFFFFFFu, 0xFFFFFFFFu) + chunkRuns({{1, 0x80000000u}})
                      + wideChunkOffsets({0, 0}))
        << largest << "sample sizes too large";
    // The first track is sound, yet the test expects no tracks at all: one damaged track discards
    // the whole index.
    QTest::newRow("damage in the second track")
        << movie(second + track("vide", 90000, 90000, fiveSampleTables())
                 + track("soun", 100, 100, sampleSizes(0, 1, {5}))) << qint64(1000) << "samples without a chunk";
}

void TestMp4Index::malformedMovies()
{
    QFETCH(QByteArray, moov);
    QFETCH(qint64, fileSize);
    QFETCH(QString, problem);

    const Mp4Index index = parse(moov, fileSize);

    QCOMPARE(index.problem, problem);
    QVERIFY(!index.readable);
    // A refused movie keeps no partial result, so a caller cannot pick up a duration or track read
    // before the damage was met.
    QCOMPARE(index.seconds, -1.0);
    QCOMPARE(index.tracks.size(), 0);
}

void TestMp4Index::missingFileSaysWhy()
{
    QString readFailure;
    const Mp4Index index = readMp4Index(dir.filePath("missing.mp4"), &readFailure);

    QVERIFY(!index.readable);
    QVERIFY(!index.problem.isEmpty());
    // Unlike a damaged file, one that cannot be opened fills both texts.
    QVERIFY(!readFailure.isEmpty());
}

// A four-hour recording's moov: the walk must stay linear in its entries.
void TestMp4Index::largeMovieIsQuick()
{
    const int count = 1000000;
    QByteArray sizes;
    QByteArray offsets;
    sizes.reserve(4 * count);
    offsets.reserve(8 * count);
    for (int sample = 0; sample < count; ++sample) {
        // Sizes of 4000 to 4006 vary, so each entry has to be read, and they stay below the 4100
        // bytes between offsets, so no samples overlap.
        sizes += bigEndian32(4000 + sample % 7);
        offsets += bigEndian64(quint64(sample) * 4100);
    }
    const QByteArray tables = fullBox("stsz", bigEndian32(0) + bigEndian32(count) + sizes)
                              + chunkRuns({{1, 1}}) + fullBox("co64", bigEndian32(count) + offsets);
    const QByteArray moov = movie(movieHeader(1000, 14400000) + track("vide", 90000, 1296000000, tables));

    QElapsedTimer clock;
    // Only the parsing is timed; building the tables is already done.
    clock.start();
    const Mp4Index index = parse(moov, qint64(count) * 4100);
    const qint64 elapsed = clock.elapsed();

    QVERIFY2(index.readable, qPrintable(index.problem));
    QCOMPARE(index.samples("vide"), qint64(count));
    // The last sample starts at 999999 * 4100, and 999999 is a multiple of 7, so it is 4000 bytes
    // long and ends at 4099999900, inside the file of 4100000000.
    QCOMPARE(index.tracks.first().dataEnd, qint64(count - 1) * 4100 + 4000 + (count - 1) % 7);
    // A walk that searched the tables anew for each of a million samples would take far longer
    // than this limit.
    QVERIFY2(elapsed < 100, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

QTEST_GUILESS_MAIN(TestMp4Index)
#include "tst_mp4index.moc"
