/*
 * Checks the argument lists for ffmpeg in two ways: as exact string lists compared item by item,
 * then by running the real tool with them and probing what it wrote. Each data-driven slot takes
 * its rows from the slot of the same name ending in _data, which Qt Test runs first. The functions
 * under test are free functions that share their names with the slots, so the calls carry a
 * leading :: to get past the class scope. The last two slots make their own media in a temporary
 * folder and fail without a working ffmpeg.
 */
#include "convert/conversionarguments.h"
#include "support/mediafixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestConversionArguments : public QObject
{
    Q_OBJECT

private slots:
    void videoConversionArguments_data();
    void videoConversionArguments();
    void withInputStreamLeftOut_data();
    void withInputStreamLeftOut();
    void audioConversionArguments_data();
    void audioConversionArguments();
    void partialPathFor_data();
    void partialPathFor();
    void videoArgumentsMakeRealToolCopyStreams_data();
    void videoArgumentsMakeRealToolCopyStreams();
    void audioArgumentsMakeRealToolWriteSixteenKilohertzMonoWav();
};

void TestConversionArguments::videoConversionArguments_data()
{
    QTest::addColumn<QString>("inputPath");
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<bool>("dropAudio");
    QTest::addColumn<bool>("hvc1");
    QTest::addColumn<QStringList>("arguments");

    // The -f mp4 is spelled out because the output name ends in .partial, from which ffmpeg cannot
    // guess a container. -map 0 selects every input stream instead of ffmpeg's default choice of
    // one per kind.
    QTest::newRow("with audio")
        << "D:/card/cam0_12.ts" << "D:/card/cam0_12.mp4.partial" << false << false
        << QStringList{"-i", "D:/card/cam0_12.ts", "-map", "0", "-c", "copy", "-f", "mp4",
                       "D:/card/cam0_12.mp4.partial"};
    // -an switches off the audio that -map 0 would select. It is an output option, so it has to
    // stand between the input and the output path.
    QTest::newRow("audio dropped")
        << "D:/card/cam0_12.ts" << "D:/card/cam0_12.mp4.partial" << true << false
        << QStringList{"-i", "D:/card/cam0_12.ts", "-map", "0", "-c", "copy", "-an", "-f", "mp4",
                       "D:/card/cam0_12.mp4.partial"};
    // Each path stays one list item with its blanks and without quotes. A process started from a
    // list gets each item as one argument, so added quotes would become part of the file name.
    QTest::newRow("paths with blanks stay single items")
        << "D:/my card/cam 1_7.ts" << "D:/my card/cam 1_7.mp4.partial" << true << false
        << QStringList{"-i", "D:/my card/cam 1_7.ts", "-map", "0", "-c", "copy", "-an", "-f", "mp4",
                       "D:/my card/cam 1_7.mp4.partial"};
    // The tag changes only the name under which the mp4 announces its HEVC video, which some
    // players insist on; the stream itself is still copied.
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
    // QFETCH finds a column by its name and checks its type, so both must match the addColumn
    // calls exactly.
    QFETCH(QString, inputPath);
    QFETCH(QString, outputPath);
    QFETCH(bool, dropAudio);
    QFETCH(bool, hvc1);
    QFETCH(QStringList, arguments);

    // Rows without the tag also go through the three-argument call. This pins the default of the
    // last parameter: leaving it out must give the same list as passing false.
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
    // A negative map takes a stream away from what the maps before it selected, so -0:2 has to
    // come after -map 0.
    QTest::newRow("one stream") << plain << QList<int>{2}
                                << QStringList{"-i", "in.ts", "-map", "0", "-map", "-0:2", "-c", "copy", "-f", "mp4",
                                               "out.partial"};
    // The list is narrowed by 3 first and by 1 second, yet -0:1 is expected in front: the later
    // map goes ahead of the -0:3 that is already there.
    QTest::newRow("two streams, in the order they were refused")
        << plain << QList<int>{3, 1}
        << QStringList{"-i", "in.ts", "-map", "0", "-map", "-0:1", "-map", "-0:3", "-c", "copy", "-f", "mp4",
                       "out.partial"};
    QTest::newRow("the rest stays as it was")
        << tagged << QList<int>{2}
        << QStringList{"-i", "in.ts", "-map", "0", "-map", "-0:2", "-c", "copy", "-an", "-tag:v", "hvc1", "-f",
                       "mp4", "out.partial"};
    // The item 0 occurs twice, first as the name of the input. Inserting behind the first 0 would
    // put the negative map ahead of -map 0, where nothing is selected yet that it could take away.
    QTest::newRow("an input path named 0 is no map")
        << QStringList{"-i", "0", "-map", "0", "-c", "copy", "-f", "mp4", "out.partial"} << QList<int>{4}
        << QStringList{"-i", "0", "-map", "0", "-map", "-0:4", "-c", "copy", "-f", "mp4", "out.partial"};
}

void TestConversionArguments::withInputStreamLeftOut()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, leftOut);
    QFETCH(QStringList, narrowed);

    // Each pass feeds the previous result back in, so a row with several numbers also shows that a
    // narrowed list can be narrowed again.
    QStringList result = arguments;
    for (const int index : leftOut)
        result = ::withInputStreamLeftOut(result, index);
    QCOMPARE(result, narrowed);
}

void TestConversionArguments::audioConversionArguments_data()
{
    QTest::addColumn<QString>("inputPath");
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<QStringList>("arguments");

    // Raw samples have no header, so format, rate and channel count must be given, and before -i,
    // where ffmpeg applies them to the input. The second -f belongs to the output.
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
    // The only dot is in the folder's name. Code that took the text after the last dot for an
    // extension would cut into the folder here; the suffix belongs at the very end.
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
    // The folder and all that was written into it are deleted when the slot returns, also when a
    // failed QVERIFY leaves it early.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("cam0_12.ts");
    QVERIFY(makeTransportStream(source, 2));
    const QString partial = ::partialPathFor(dir.filePath("cam0_12.mp4"));

    QVERIFY(runFfmpeg(::videoConversionArguments(source, partial, dropAudio)));

    const MediaInfo info = probeMedia(partial);
    // FFmpeg's name for this container is a list of related formats beginning with mov,mp4, so the
    // check looks for mp4 inside it and not for equality.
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
    QVERIFY(makeRawAudio(raw, 1.5));
    const QString partial = ::partialPathFor(dir.filePath("audio3.wav"));

    QVERIFY(runFfmpeg(::audioConversionArguments(raw, partial)));

    const MediaInfo info = probeMedia(partial);
    QCOMPARE(info.formatName, QStringLiteral("wav"));
    QCOMPARE(info.codecNames, QStringList{"pcm_s16le"});
    QCOMPARE(info.sampleRate, 16000);
    QCOMPARE(info.channels, 1);
    // The length shows whether the bytes were read in the right layout: 1.5 s of 16000 two-byte
    // mono samples is about 48000 bytes, which read as stereo would last only 0.75 s. The
    // tolerance of 0.01 s equals 160 samples.
    QVERIFY2(qAbs(info.seconds - 1.5) < 0.01, qPrintable(QString::number(info.seconds)));
}

QTEST_GUILESS_MAIN(TestConversionArguments)
#include "tst_conversionarguments.moc"
