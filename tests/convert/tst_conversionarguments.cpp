/*
 * Checks the argument lists built for ffmpeg, first as plain lists and then by running the real
 * tool on them. The list tests compare whole QStringLists, so the order of options counts as much
 * as their presence. The tests with the real tool make a short source in a temporary folder,
 * convert it to a partial path or an MP4, and probe the result. The last test also walks the boxes
 * of two MP4s to find their header times, using the helpers at the top, and shows that a creation
 * time changes nothing else.
 */
#include "convert/conversionarguments.h"
#include "convert/recordingtime.h"
#include "support/mediafixtures.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Where an MP4 keeps a creation and a modification time: in its movie header (mvhd)
// and in each track's header (tkhd) and media header (mdhd), right after the box's
// version and flags, 4 bytes each in version 0, 8 in version 1.
struct HeaderTimes
{
    QByteArray box;
    int at = 0;    // of the creation time; the modification time follows
    int bytes = 0; // of each
};

// Calls visit(type, bodyOffset, bodySize) for every box in data[from, from + size).
template<typename Visit>
void forEachBox(const QByteArray &data, int from, int size, Visit &&visit)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    // A box starts with a 4-byte size and a 4-byte type, so fewer than 8 bytes left can't hold
    // another one.
    for (int at = from; at + 8 <= from + size;) {
        qint64 boxSize = qFromBigEndian<quint32>(bytes + at);
        int header = 8;
        // A size of 1 means that the real size follows the type as 8 bytes, which makes the header
        // 16 bytes long.
        if (boxSize == 1) {
            boxSize = qint64(qFromBigEndian<quint64>(bytes + at + 8));
            header = 16;
        } else if (boxSize == 0) {
            boxSize = from + size - at;
        }
        // Ends the walk at a size that can't be right. A box smaller than its own header could
        // otherwise keep the loop from moving on, and one that sticks out would be read past its
        // parent.
        if (boxSize < header || at + boxSize > from + size)
            return;
        // The body offset counts from the start of data, not of the parent, so a visitor can hand
        // it straight to another forEachBox() to go one level down.
        visit(data.mid(at + 4, 4), at + header, int(boxSize) - header);
        at += int(boxSize);
    }
}

// Goes down moov, trak and mdia and returns the places in file order: the movie header first, then
// the headers of each track.
QList<HeaderTimes> headerTimesOf(const QByteArray &file)
{
    QList<HeaderTimes> found;
    // The first body byte is the version and three bytes of flags follow, so the times start at
    // body + 4. With a body at 100 in version 0, the creation time is at 104 and the modification
    // time at 108.
    const auto times = [&file, &found](const QByteArray &type, int body) {
        found << HeaderTimes{type, body + 4, file.at(body) == 1 ? 8 : 4};
    };
    forEachBox(file, 0, file.size(), [&](const QByteArray &type, int body, int size) {
        if (type != "moov")
            return;
        forEachBox(file, body, size, [&](const QByteArray &movieType, int movieBody, int movieSize) {
            if (movieType == "mvhd")
                times(movieType, movieBody);
            if (movieType != "trak")
                return;
            forEachBox(file, movieBody, movieSize, [&](const QByteArray &trackType, int trackBody, int trackSize) {
                if (trackType == "tkhd")
                    times(trackType, trackBody);
                if (trackType != "mdia")
                    return;
                forEachBox(file, trackBody, trackSize, [&](const QByteArray &mediaType, int mediaBody, int) {
                    if (mediaType == "mdhd")
                        times(mediaType, mediaBody);
                });
            });
        });
    });
    return found;
}

// MP4 numbers are big-endian; a 4-byte time is widened so that both versions compare as one type.
quint64 timeAt(const QByteArray &file, int at, int bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(file.constData()) + at;
    return bytes == 8 ? qFromBigEndian<quint64>(data) : qFromBigEndian<quint32>(data);
}

} // namespace

class TestConversionArguments : public QObject
{
    Q_OBJECT

private slots:
    void videoConversionArguments_data();
    void videoConversionArguments();
    void withInputStreamLeftOut_data();
    void withInputStreamLeftOut();
    void withCreationTime_data();
    void withCreationTime();
    void audioConversionArguments_data();
    void audioConversionArguments();
    void partialPathFor_data();
    void partialPathFor();
    void videoArgumentsMakeRealToolCopyStreams_data();
    void videoArgumentsMakeRealToolCopyStreams();
    void audioArgumentsMakeRealToolWriteSixteenKilohertzMonoWav();
    void creationTimeDatesEveryHeaderAndNothingElse();
};

void TestConversionArguments::videoConversionArguments_data()
{
    QTest::addColumn<QString>("inputPath");
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<bool>("dropAudio");
    QTest::addColumn<bool>("hvc1");
    QTest::addColumn<QStringList>("arguments");

    // -map 0 takes every stream of the input and -c copy keeps them as they are. -f mp4 has to be
    // given because ffmpeg can't tell the format from a name ending in .partial.
    QTest::newRow("with audio")
        << "D:/card/cam0_12.ts" << "D:/card/cam0_12.mp4.partial" << false << false
        << QStringList{"-i", "D:/card/cam0_12.ts", "-map", "0", "-c", "copy", "-f", "mp4",
                       "D:/card/cam0_12.mp4.partial"};
    QTest::newRow("audio dropped")
        << "D:/card/cam0_12.ts" << "D:/card/cam0_12.mp4.partial" << true << false
        << QStringList{"-i", "D:/card/cam0_12.ts", "-map", "0", "-c", "copy", "-an", "-f", "mp4",
                       "D:/card/cam0_12.mp4.partial"};
    // Each path is one item of the list and needs no quotes, since no shell splits it.
    QTest::newRow("paths with blanks stay single items")
        << "D:/my card/cam 1_7.ts" << "D:/my card/cam 1_7.mp4.partial" << true << false
        << QStringList{"-i", "D:/my card/cam 1_7.ts", "-map", "0", "-c", "copy", "-an", "-f", "mp4",
                       "D:/my card/cam 1_7.mp4.partial"};
    // ffmpeg tags HEVC in an MP4 as hev1 unless told otherwise; -tag:v hvc1 sets the tag that
    // Apple's players ask for.
    QTest::newRow("HEVC")
        << "D:/card/cam0_12.ts" << "D:/card/cam0_12.mp4.partial" << false << true
        << QStringList{"-i", "D:/card/cam0_12.ts", "-map", "0", "-c", "copy", "-tag:v", "hvc1", "-f", "mp4",
                       "D:/card/cam0_12.mp4.partial"};
    QTest::newRow("HEVC, audio dropped")
        << "D:/card/cam0_12.ts" << "D:/card/cam0_12.mp4.partial" << true << true
        << QStringList{"-i", "D:/card/cam0_12.ts", "-map", "0", "-c", "copy", "-an", "-tag:v", "hvc1", "-f", "mp4",
                       "D:/card/cam0_12.mp4.partial"};
}

void TestConversionArguments::videoConversionArguments()
{
    QFETCH(QString, inputPath);
    QFETCH(QString, outputPath);
    QFETCH(bool, dropAudio);
    QFETCH(bool, hvc1);
    QFETCH(QStringList, arguments);

    // Leaving out the last argument must mean the same as false, so the rows without hvc1 are
    // checked with both calls.
    if (!hvc1)
        QCOMPARE(::videoConversionArguments(inputPath, outputPath, dropAudio), arguments);
    QCOMPARE(::videoConversionArguments(inputPath, outputPath, dropAudio, hvc1), arguments);
}

void TestConversionArguments::withInputStreamLeftOut_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("leftOut");
    QTest::addColumn<QStringList>("narrowed");

    const QStringList plain{"-i", "in.ts", "-map", "0", "-c", "copy", "-f", "mp4", "out.partial"};
    const QStringList tagged{"-i", "in.ts", "-map", "0", "-c", "copy", "-an", "-tag:v", "hvc1", "-f", "mp4",
                             "out.partial"};
    // A map with a minus takes a stream away from those already chosen, so it has to come after
    // -map 0.
    QTest::newRow("one stream") << plain << QList<int>{2}
                                << QStringList{"-i", "in.ts", "-map", "0", "-map", "-0:2", "-c", "copy", "-f", "mp4",
                                               "out.partial"};
    // Each exclusion goes in right behind -map 0: 3 is added first, then 1 lands in front of it.
    QTest::newRow("two streams, in the order they were refused")
        << plain << QList<int>{3, 1}
        << QStringList{"-i", "in.ts", "-map", "0", "-map", "-0:1", "-map", "-0:3", "-c", "copy", "-f", "mp4",
                       "out.partial"};
    QTest::newRow("the rest stays as it was")
        << tagged << QList<int>{2}
        << QStringList{"-i", "in.ts", "-map", "0", "-map", "-0:2", "-c", "copy", "-an", "-tag:v", "hvc1", "-f",
                       "mp4", "out.partial"};
    // The first "0" in this list is the input path. The exclusion must go behind the one that
    // follows -map, not behind the first match.
    QTest::newRow("an input path named 0 is no map")
        << QStringList{"-i", "0", "-map", "0", "-c", "copy", "-f", "mp4", "out.partial"} << QList<int>{4}
        << QStringList{"-i", "0", "-map", "0", "-map", "-0:4", "-c", "copy", "-f", "mp4", "out.partial"};
}

void TestConversionArguments::withInputStreamLeftOut()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, leftOut);
    QFETCH(QStringList, narrowed);

    QStringList result = arguments;
    // Every pass works on the result of the one before, as when ffmpeg refuses one stream after
    // another.
    for (const int index : leftOut)
        result = ::withInputStreamLeftOut(result, index);
    QCOMPARE(result, narrowed);
}

void TestConversionArguments::withCreationTime_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("creationTime");
    QTest::addColumn<QStringList>("dated");

    const QString time = QStringLiteral("2026-05-04T09:59:57Z");
    const QString option = QStringLiteral("creation_time=") + time;
    // The time is an option of the output, so it must stand after the input and before the output
    // path; it goes just before -f.
    QTest::newRow("plain")
        << ::videoConversionArguments("in.ts", "out.partial", false) << time
        << QStringList{"-i", "in.ts", "-map", "0", "-c", "copy", "-metadata", option, "-f", "mp4", "out.partial"};
    QTest::newRow("audio dropped, HEVC")
        << ::videoConversionArguments("in.ts", "out.partial", true, true) << time
        << QStringList{"-i", "in.ts", "-map", "0", "-c", "copy", "-an", "-tag:v", "hvc1", "-metadata", option, "-f",
                       "mp4", "out.partial"};
    // The conversion is run again from the dated arguments when a stream is refused
    // or corrupt packets stop it.
    QTest::newRow("narrowed and made to drop corrupt packets afterwards")
        << ::withCorruptPacketsDropped(::withInputStreamLeftOut(
               ::withCreationTime(::videoConversionArguments("in.ts", "out.partial", false), time), 2))
        << QString()
        << QStringList{"-fflags", "+discardcorrupt", "-i", "in.ts", "-map", "0", "-map", "-0:2", "-c", "copy",
                       "-metadata", option, "-f", "mp4", "out.partial"};
    // A null time gives back the list unchanged, so a caller without a known time needs no case of
    // its own.
    QTest::newRow("no time, no option")
        << ::videoConversionArguments("in.ts", "out.partial", true) << QString()
        << QStringList{"-i", "in.ts", "-map", "0", "-c", "copy", "-an", "-f", "mp4", "out.partial"};
}

void TestConversionArguments::withCreationTime()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, creationTime);
    QFETCH(QStringList, dated);

    // In the narrowed row the list was dated in the _data function and creationTime is null, so
    // this call must leave it as it is.
    QCOMPARE(::withCreationTime(arguments, creationTime), dated);
}

void TestConversionArguments::audioConversionArguments_data()
{
    QTest::addColumn<QString>("inputPath");
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<QStringList>("arguments");

    // Raw audio has no header to read, so its format, rate and channel count are given before -i,
    // where they describe the input. The second -f stands after it and names the output's format.
    QTest::newRow("plain")
        << "D:/card/audio3.raw" << "D:/card/audio3.wav.partial"
        << QStringList{"-f", "s16le", "-ar", "16000", "-ac", "1", "-i", "D:/card/audio3.raw", "-f",
                       "wav", "D:/card/audio3.wav.partial"};
    QTest::newRow("paths with blanks stay single items")
        << "D:/my card/flight_cam 1.raw" << "D:/my card/flight_cam 1.wav.partial"
        << QStringList{"-f", "s16le", "-ar", "16000", "-ac", "1", "-i", "D:/my card/flight_cam 1.raw",
                       "-f", "wav", "D:/my card/flight_cam 1.wav.partial"};
}

void TestConversionArguments::audioConversionArguments()
{
    QFETCH(QString, inputPath);
    QFETCH(QString, outputPath);
    QFETCH(QStringList, arguments);

    QCOMPARE(::audioConversionArguments(inputPath, outputPath), arguments);
}

void TestConversionArguments::partialPathFor_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("partialPath");

    QTest::newRow("mp4") << "D:/card/cam0_12.mp4" << "D:/card/cam0_12.mp4.partial";
    QTest::newRow("wav") << "D:/card/audio3.wav" << "D:/card/audio3.wav.partial";
    // The suffix is added to the whole path, so neither the dot in the folder's name nor the lack
    // of an extension matters.
    QTest::newRow("dotted folder, no extension") << "D:/card.v2/clip" << "D:/card.v2/clip.partial";
}

void TestConversionArguments::partialPathFor()
{
    QFETCH(QString, path);
    QFETCH(QString, partialPath);

    QCOMPARE(::partialPathFor(path), partialPath);
}

void TestConversionArguments::videoArgumentsMakeRealToolCopyStreams_data()
{
    QTest::addColumn<bool>("dropAudio");
    QTest::addColumn<QStringList>("streamKinds");

    QTest::newRow("with audio") << false << QStringList{"video", "audio"};
    QTest::newRow("audio dropped") << true << QStringList{"video"};
}

void TestConversionArguments::videoArgumentsMakeRealToolCopyStreams()
{
    QFETCH(bool, dropAudio);
    QFETCH(QStringList, streamKinds);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("cam0_12.ts");
    // The source has both video and audio, so the row that drops audio really has a stream to
    // lose.
    QVERIFY(makeTransportStream(source, 2));
    const QString partial = ::partialPathFor(dir.filePath("cam0_12.mp4"));

    QVERIFY(runFfmpeg(::videoConversionArguments(source, partial, dropAudio)));

    const MediaInfo info = probeMedia(partial);
    // ffprobe reports one name for a family of formats, such as "mov,mp4,m4a,3gp,3g2,mj2", so mp4
    // is looked for within it.
    QVERIFY2(info.formatName.contains("mp4"), qPrintable(info.formatName));
    QCOMPARE(info.streamKinds, streamKinds);
    // Still the source's MPEG-2 video: a copy, not a new encoding, which for mp4 would not be MPEG-2.
    QCOMPARE(info.codecNames.value(0), QStringLiteral("mpeg2video"));
}

void TestConversionArguments::audioArgumentsMakeRealToolWriteSixteenKilohertzMonoWav()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString raw = dir.filePath("audio3.raw");
    // At 16000 samples a second and 2 bytes each, 1.5 seconds are 48000 bytes.
    QVERIFY(makeRawAudio(raw, 1.5));
    const QString partial = ::partialPathFor(dir.filePath("audio3.wav"));

    QVERIFY(runFfmpeg(::audioConversionArguments(raw, partial)));

    const MediaInfo info = probeMedia(partial);
    QCOMPARE(info.formatName, QStringLiteral("wav"));
    QCOMPARE(info.codecNames, QStringList{"pcm_s16le"});
    QCOMPARE(info.sampleRate, 16000);
    QCOMPARE(info.channels, 1);
    // The length depends on reading the raw bytes rightly: taken as stereo, the same file would
    // last 0.75 seconds. The tolerance of 0.01 seconds is 160 samples.
    QVERIFY2(qAbs(info.seconds - 1.5) < 0.01, qPrintable(QString::number(info.seconds)));
}

// The time goes into the movie's header and every track's, as players and libraries
// read it, and the rest of the MP4, its samples above all, stays byte for byte as a
// conversion without it makes it.
void TestConversionArguments::creationTimeDatesEveryHeaderAndNothingElse()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("cam0_12.ts");
    QVERIFY(makeTransportStream(source, 2));
    const QString plain = dir.filePath("plain.mp4");
    const QString dated = dir.filePath("dated.mp4");
    // 2026-05-04 09:59:57.750 UTC: the MP4 holds whole seconds.
    const qint64 start = Q_INT64_C(1777888797750) * 1000000;
    // Both files come from the same source with the same options apart from the time, so whatever
    // differs between them is due to the time.
    QVERIFY(runFfmpeg(::videoConversionArguments(source, plain, false)));
    QVERIFY(runFfmpeg(::withCreationTime(::videoConversionArguments(source, dated, false), creationTimeText(start))));

    const MediaInfo info = probeMedia(dated);
    // The .750 is dropped, not rounded up: 57.750 seconds becomes 57.
    QCOMPARE(info.creationTime, QStringLiteral("2026-05-04T09:59:57.000000Z"));
    QCOMPARE(info.streamCreationTimes, QStringList({"2026-05-04T09:59:57.000000Z", "2026-05-04T09:59:57.000000Z"}));
    // The undated file still lists both of its streams, each with an empty time.
    QCOMPARE(probeMedia(plain).streamCreationTimes, QStringList({QString(), QString()}));

    QByteArray datedBytes = readFile(dated);
    const QByteArray plainBytes = readFile(plain);
    // The places are found in the dated file and used for the plain one too, which works only
    // while both have the same layout; the comparison at the end would show if they hadn't.
    const QList<HeaderTimes> places = headerTimesOf(datedBytes);
    QStringList boxes;
    for (const HeaderTimes &place : places)
        boxes << QString::fromLatin1(place.box);
    // One movie header, then a track and a media header for the video and the same for the audio.
    // A missing box would otherwise just go unchecked in the loop below.
    QCOMPARE(boxes, QStringList({"mvhd", "tkhd", "mdhd", "tkhd", "mdhd"}));
    // Seconds from 1904-01-01, the MP4's own clock.
    const quint64 since1904 = quint64(1777888797) + Q_UINT64_C(2082844800);
    // 2082844800 is the 24107 days from 1904 to 1970 in seconds. The sum, 3860733597, still fits
    // the unsigned 4 bytes of a version 0 header.
    for (const HeaderTimes &place : places) {
        QCOMPARE(timeAt(datedBytes, place.at, place.bytes), since1904);
        QCOMPARE(timeAt(datedBytes, place.at + place.bytes, place.bytes), since1904);
        QCOMPARE(timeAt(plainBytes, place.at, place.bytes), quint64(0));
        // Blanks both times at once, 8 bytes in version 0, to match the zeros of the plain file.
        // The replacement is as long as what it replaces, so the places still to come stay right.
        datedBytes.replace(place.at, 2 * place.bytes, QByteArray(2 * place.bytes, '\0'));
    }
    // Compared first because a difference in size is reported with both numbers, while the check
    // below only says that the bytes differ.
    QCOMPARE(datedBytes.size(), plainBytes.size());
    QVERIFY2(datedBytes == plainBytes, "the MP4s differ beyond their header times");
}

QTEST_GUILESS_MAIN(TestConversionArguments)
#include "tst_conversionarguments.moc"
