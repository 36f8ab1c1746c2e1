/*
 * Checks how an mp4 is judged against its source and how the result is told. parseDuration turns
 * ffmpeg's text into seconds, or -1 if there are none; keptSourceSeconds limits the source's
 * length to the streams that were kept; classifyConversion weighs seconds and bytes into one of
 * four verdicts. rejectionText has words for the two verdicts that reject the mp4, and
 * shortNoteLine builds the note on one that came out shorter. Each function is tested alone with a
 * table of rows, many of them placed right at a limit.
 */
#include "convert/mp4verification.h"

#include <QFile>
#include <QtTest>

// Lets QCOMPARE name the verdicts when they differ.
char *toString(ConversionVerdict verdict)
{
    // The names are picked by the verdict's number, so they must stand in the order of the enum. A
    // verdict added or moved there needs the same change here.
    static const char *const names[] = {"Good", "Unusable", "Incomplete", "Short"};
    // QCOMPARE releases the returned text with delete[], so it has to be a fresh copy and not a
    // pointer into the table.
    return qstrdup(names[int(verdict)]);
}

// Needed for the verdict columns of the classifyConversion and rejectionText tables.
Q_DECLARE_METATYPE(ConversionVerdict)

class TestMp4Verification : public QObject
{
    Q_OBJECT

private slots:
    void parseDuration_data();
    void parseDuration();
    void parseDurationOfCapturedToolOutput_data();
    void parseDurationOfCapturedToolOutput();
    void classifyConversion_data();
    void classifyConversion();
    void sourceBytePercent_data();
    void sourceBytePercent();
    void rejectionText_data();
    void rejectionText();
    void shortNoteLine_data();
    void shortNoteLine();
    void keptSourceSeconds_data();
    void keptSourceSeconds();
};

void TestMp4Verification::parseDuration_data()
{
    QTest::addColumn<QString>("toolOutput");
    QTest::addColumn<double>("seconds");

    // One minute and 30.50 s give 60 + 30.5 = 90.5. The start time and bitrate on the same line
    // play no part.
    QTest::newRow("fraction of two digits")
        << "  Duration: 00:01:30.50, start: 1.400000, bitrate: 2048 kb/s\n" << 90.5;
    QTest::newRow("no fraction") << "  Duration: 01:00:00\n" << 3600.0;
    // The zero after the point must keep its place: .045 adds 0.045 s. Reading the digits as 45
    // hundredths would give 7.45.
    QTest::newRow("fraction with leading zero") << "  Duration: 00:00:07.045\n" << 7.045;
    QTest::newRow("single fraction digit") << "Duration: 00:00:01.5" << 1.5;
    QTest::newRow("no blank after colon") << "Duration:00:02:03.25" << 123.25;
    // Hours may run past two digits, 100 * 3600 = 360000, whereas a minute field of one digit
    // makes the whole time invalid, as a row below shows.
    QTest::newRow("hours beyond two digits") << "Duration: 100:00:00.00" << 360000.0;
    QTest::newRow("first of two lines counts")
        << "Duration: 00:00:10.00\nDuration: 00:00:20.00\n" << 10.0;
    // -1 means that no length is known. N/A, a malformed time, a label in the wrong case and empty
    // text all end there.
    QTest::newRow("N/A") << "  Duration: N/A, start: 1.429978, bitrate: N/A\n" << -1.0;
    QTest::newRow("one-digit minutes") << "Duration: 00:1:30.00" << -1.0;
    QTest::newRow("lower-case label") << "duration: 00:01:30.00" << -1.0;
    QTest::newRow("empty") << QString() << -1.0;
    // Text from inside the file: a metadata value, and its continuation after a line break.
    QTest::newRow("quoted in a service name, after N/A")
        << "  Duration: N/A, start: 1.4, bitrate: N/A\n  Program 1 \n    Metadata:\n"
           "      service_name    : Duration: 00:09:00.00\n                      :   Duration: 00:09:00.00\n"
        << -1.0;
    // The quoted nine minutes come first, so taking the first match is not enough. A Duration
    // inside a metadata value is passed over, and the tool's own line gives 2.02.
    QTest::newRow("quoted before the tool's own line")
        << "  Metadata:\n    title           : x\n                    : Duration: 00:09:00.00\n"
           "  Duration: 00:00:02.02, start: 0.000000, bitrate: 633 kb/s\n"
        << 2.02;
}

void TestMp4Verification::parseDuration()
{
    QFETCH(QString, toolOutput);
    QFETCH(double, seconds);

    // QCOMPARE allows doubles a tiny relative difference, so a sum such as 7.045 need not match to
    // the last bit.
    QCOMPARE(::parseDuration(toolOutput), seconds);
}

void TestMp4Verification::parseDurationOfCapturedToolOutput_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("seconds");

    QTest::newRow("transport stream") << "ts_probe.txt" << 2.01;
    QTest::newRow("mp4") << "mp4_probe.txt" << 2.02;
    QTest::newRow("elementary stream, N/A") << "elementary_stream_probe.txt" << -1.0;
    // By default ffmpeg writes the moov index at the end of an mp4, so a file cut off before that
    // has no length to read.
    QTest::newRow("mp4 without index") << "mp4_no_moov_probe.txt" << -1.0;
}

void TestMp4Verification::parseDurationOfCapturedToolOutput()
{
    QFETCH(QString, fileName);
    QFETCH(double, seconds);
    QFile file(QFINDTESTDATA("data/" + fileName));
    // An unread file would give empty text and so -1, which two of the rows expect; the check
    // keeps them from passing that way.
    QVERIFY(file.open(QIODevice::ReadOnly));

    QCOMPARE(::parseDuration(QString::fromLocal8Bit(file.readAll())), seconds);
}

void TestMp4Verification::classifyConversion_data()
{
    QTest::addColumn<qint64>("sourceBytes");
    QTest::addColumn<double>("sourceSeconds");
    QTest::addColumn<qint64>("outputBytes");
    QTest::addColumn<double>("outputSeconds");
    QTest::addColumn<ConversionVerdict>("verdict");

    // Without a positive output length the mp4 is Unusable, even with 90% of the bytes as here,
    // and even when the source's length is unknown too.
    QTest::newRow("output unreadable") << qint64(1000000) << 100.0 << qint64(900000) << -1.0
                                       << ConversionVerdict::Unusable;
    QTest::newRow("output zero seconds") << qint64(1000000) << 100.0 << qint64(900000) << 0.0
                                         << ConversionVerdict::Unusable;
    QTest::newRow("both unreadable") << qint64(1000000) << -1.0 << qint64(0) << -1.0
                                     << ConversionVerdict::Unusable;
    // With no source length there is nothing to measure against. The verdict is Good although the
    // output has only 0.1% of the bytes.
    QTest::newRow("source unreadable") << qint64(1000000) << -1.0 << qint64(1000) << 10.0
                                       << ConversionVerdict::Good;
    QTest::newRow("full time, 40% of bytes") << qint64(1000000) << 100.0 << qint64(400000) << 99.0
                                             << ConversionVerdict::Incomplete;
    // At 92 of 100 s this would also be Short. But 92% counts as the full time and 10% of the
    // bytes is under half, so Incomplete, the graver verdict, has to be tested first.
    QTest::newRow("incomplete is judged before short")
        << qint64(1000000) << 100.0 << qint64(100000) << 92.0 << ConversionVerdict::Incomplete;
    // The bytes are the same in this row and the next, just under half. Only the step from 90.0 to
    // 89.9 s changes the verdict, so 90% itself still counts as full.
    QTest::newRow("90% of time is full") << qint64(1000000) << 100.0 << qint64(499999) << 90.0
                                         << ConversionVerdict::Incomplete;
    QTest::newRow("just under 90% of time") << qint64(1000000) << 100.0 << qint64(499999) << 89.9
                                            << ConversionVerdict::Short;
    // The byte limit is strict: 500000 of 1000000 passes, while 499999 failed two rows above.
    QTest::newRow("exactly half the bytes") << qint64(1000000) << 100.0 << qint64(500000) << 99.0
                                            << ConversionVerdict::Good;
    QTest::newRow("95 of 100 s") << qint64(1000000) << 100.0 << qint64(900000) << 95.0
                                 << ConversionVerdict::Short;
    // 98% of the source's time is enough for Good, and 97.9 s in the next row is not.
    QTest::newRow("98 of 100 s") << qint64(1000000) << 100.0 << qint64(900000) << 98.0
                                 << ConversionVerdict::Good;
    QTest::newRow("97.9 of 100 s") << qint64(1000000) << 100.0 << qint64(900000) << 97.9
                                   << ConversionVerdict::Short;
    // A video that stops early holds fewer bytes as a matter of course. The byte share counts only
    // when the mp4 claims the full time, so 20% of the bytes gives Short here and not Incomplete.
    QTest::newRow("60 s and 20% of bytes") << qint64(1000000) << 100.0 << qint64(200000) << 60.0
                                           << ConversionVerdict::Short;
    QTest::newRow("output longer than source") << qint64(1000000) << 100.0 << qint64(1100000)
                                               << 101.0 << ConversionVerdict::Good;
    // An output size of 0 switches the byte test off; as a share of 0% it would make this row
    // Incomplete. The time test still applies, so 50 s in the next row is Short.
    QTest::newRow("output bytes 0, full time") << qint64(1000000) << 100.0 << qint64(0) << 99.0
                                               << ConversionVerdict::Good;
    QTest::newRow("output bytes 0, short time") << qint64(1000000) << 100.0 << qint64(0) << 50.0
                                                << ConversionVerdict::Short;
    QTest::newRow("source bytes 0") << qint64(0) << 100.0 << qint64(400000) << 99.0
                                    << ConversionVerdict::Good;
}

void TestMp4Verification::classifyConversion()
{
    QFETCH(qint64, sourceBytes);
    QFETCH(double, sourceSeconds);
    QFETCH(qint64, outputBytes);
    QFETCH(double, outputSeconds);
    QFETCH(ConversionVerdict, verdict);

    QCOMPARE(::classifyConversion(sourceBytes, sourceSeconds, outputBytes, outputSeconds), verdict);
}

void TestMp4Verification::sourceBytePercent_data()
{
    QTest::addColumn<qint64>("outputBytes");
    QTest::addColumn<qint64>("sourceBytes");
    QTest::addColumn<qint64>("percent");

    QTest::newRow("whole") << qint64(400000) << qint64(1000000) << qint64(40);
    // 499999 * 100 / 1000000 is 49.9999 and is cut to 49. Rounded up, the text would speak of 50%
    // in a verdict that requires less than half.
    QTest::newRow("truncated, not rounded") << qint64(499999) << qint64(1000000) << qint64(49);
    // The product with 100 is 3000000000000, and the sizes themselves are past 32 bits too, so
    // each step needs qint64.
    QTest::newRow("past 32-bit products") << qint64(30000000000) << qint64(60000000000) << qint64(50);
    // A source of 0 or less is counted as 1, which keeps the division defined: 3 * 100 / 1 = 300.
    QTest::newRow("source 0 taken as 1") << qint64(3) << qint64(0) << qint64(300);
    QTest::newRow("negative source taken as 1") << qint64(3) << qint64(-8) << qint64(300);
}

void TestMp4Verification::sourceBytePercent()
{
    QFETCH(qint64, outputBytes);
    QFETCH(qint64, sourceBytes);
    QFETCH(qint64, percent);

    QCOMPARE(::sourceBytePercent(outputBytes, sourceBytes), percent);
}

void TestMp4Verification::rejectionText_data()
{
    QTest::addColumn<ConversionVerdict>("verdict");
    QTest::addColumn<qint64>("outputBytes");
    QTest::addColumn<QString>("text");

    // An empty text means that the mp4 is not rejected; this holds for Short as well as for Good.
    QTest::newRow("good") << ConversionVerdict::Good << qint64(990000) << QString();
    QTest::newRow("short") << ConversionVerdict::Short << qint64(900000) << QString();
    QTest::newRow("unusable") << ConversionVerdict::Unusable << qint64(5000)
                              << "the mp4 has no playable duration and is unusable";
    QTest::newRow("incomplete") << ConversionVerdict::Incomplete << qint64(400000)
                                << "the mp4 claims the full duration but holds only 40% of the source bytes, so "
                                   "most of the video is missing";
    QTest::newRow("incomplete, truncated percentage")
        << ConversionVerdict::Incomplete << qint64(499999)
        << "the mp4 claims the full duration but holds only 49% of the source bytes, so most of the video is "
           "missing";
}

void TestMp4Verification::rejectionText()
{
    QFETCH(ConversionVerdict, verdict);
    QFETCH(qint64, outputBytes);
    QFETCH(QString, text);

    // The source size is fixed at 1000000 bytes, so the percentage in a row's text is outputBytes
    // / 10000, cut to a whole number.
    QCOMPARE(::rejectionText(verdict, 1000000, outputBytes), text);
}

void TestMp4Verification::shortNoteLine_data()
{
    QTest::addColumn<double>("sourceSeconds");
    QTest::addColumn<double>("outputSeconds");
    QTest::addColumn<QString>("line");

    // This ending is the same in each row that expects a note, so the rows show only how the two
    // lengths are written.
    const QString rest = QStringLiteral(" Usually the source is damaged past that point and this is all there was to "
                                        "recover - check the mp4 before deleting anything.\n");
    QTest::newRow("whole seconds") << 100.0 << 95.0
                                   << "NOTE: cam0_12.ts yielded 95s of video from a source advertising 100s." + rest;
    // 60.5 is rounded up to 61 and 99.4 down to 99. Whole seconds will do as long as the two
    // numbers still differ.
    QTest::newRow("seconds rounded") << 99.4 << 60.5
                                     << "NOTE: cam0_12.ts yielded 61s of video from a source advertising 99s." + rest;
    // 5.6 and 6.4 would both read 6s, and the note would contradict itself, so both get one
    // decimal.
    QTest::newRow("whole seconds would read the same")
        << 6.4 << 5.6 << "NOTE: cam0_12.ts yielded 5.6s of video from a source advertising 6.4s." + rest;
    // One decimal would give 0.3 twice, so both numbers go to two places, and 0.30 keeps its final
    // zero.
    QTest::newRow("apart only in the second place")
        << 0.31 << 0.30 << "NOTE: cam0_12.ts yielded 0.30s of video from a source advertising 0.31s." + rest;
    // Both lengths read 0.01 at two places, and no third place is tried: the result is an empty
    // string and there is no note.
    QTest::newRow("too close to tell apart") << 0.0102 << 0.0098 << QString();
}

void TestMp4Verification::shortNoteLine()
{
    QFETCH(double, sourceSeconds);
    QFETCH(double, outputSeconds);
    QFETCH(QString, line);

    QCOMPARE(::shortNoteLine(QStringLiteral("cam0_12.ts"), sourceSeconds, outputSeconds), line);
}

void TestMp4Verification::keptSourceSeconds_data()
{
    QTest::addColumn<double>("probed");
    QTest::addColumn<double>("kept");
    QTest::addColumn<double>("seconds");

    // The probed 6.4 s covers more than the streams that were kept. Those end at 5.6 s, which is
    // all the mp4 can be expected to reach.
    QTest::newRow("kept streams end earlier") << 6.4 << 5.6 << 5.6;
    // -1 here means that no span is known, so a plain minimum of the two values would be wrong: it
    // would return -1 and lose the probed length.
    QTest::newRow("all kept, or the span unknown") << 6.4 << -1.0 << 6.4;
    QTest::newRow("own span never lengthens the tool's") << 6.4 << 7.0 << 6.4;
    // An unknown probed length stays unknown even though a span is at hand. classifyConversion
    // then has no source time to compare and accepts an output that has a positive length.
    QTest::newRow("tool saw no duration") << -1.0 << 5.6 << -1.0;
}

void TestMp4Verification::keptSourceSeconds()
{
    QFETCH(double, probed);
    QFETCH(double, kept);
    QFETCH(double, seconds);

    QCOMPARE(::keptSourceSeconds(probed, kept), seconds);
}

QTEST_GUILESS_MAIN(TestMp4Verification)
#include "tst_mp4verification.moc"
