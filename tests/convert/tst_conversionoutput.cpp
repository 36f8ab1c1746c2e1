/*
 * Checks what is read out of the text ffmpeg prints: the input streams it lists, the stream an mp4
 * refused and what to do about it, and the last error worth showing. Much of that text was
 * captured from real runs and is loaded from the data folder; some rows edit a capture with
 * replace(), others write the text inline. A recording's own metadata, such as a service name, is
 * printed in the same output, so several rows quote tool messages there and expect them to be
 * ignored.
 */
#include "convert/conversionoutput.h"

#include <QFile>
#include <QtTest>

// QTest::addColumn and QFETCH need these types known to Qt's metatype system. The macro has to
// stand at global scope, so it cannot move into the namespace below.
Q_DECLARE_METATYPE(ListedStream)
Q_DECLARE_METATYPE(QList<ListedStream>)

namespace {

// What the real ffmpeg printed for one conversion, kept in data/.
QString capturedOutput(const QString &fileName)
{
    // QFINDTESTDATA searches several places, the test's source folder among them, so the test does
    // not depend on the working directory. A file that cannot be opened gives an empty string and
    // no error.
    QFile file(QFINDTESTDATA("data/" + fileName));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// Input stream number, PID, kind and codec, in the words ffmpeg prints. These streams are the
// expected result of several rows.
const ListedStream klv{2, 0x102, QStringLiteral("Data"), QStringLiteral("klv")};
const ListedStream subtitles{3, 0x103, QStringLiteral("Subtitle"), QStringLiteral("dvb_subtitle")};

} // namespace

class TestConversionOutput : public QObject
{
    Q_OBJECT

private slots:
    void listedInputStreams();
    void streamRefusalOutcome_data();
    void streamRefusalOutcome();
    void lastToolErrorLine_data();
    void lastToolErrorLine();
    void lastSystemErrorLine_data();
    void lastSystemErrorLine();
};

void TestConversionOutput::listedInputStreams()
{
    // The output section lists the same stream numbers again, without PIDs.
    QCOMPARE(::listedInputStreams(capturedOutput("conversion_without_audio_klv_subtitle.txt")),
             (QList<ListedStream>{{0, 0x100, "Video", "h264"}, {1, 0x101, "Audio", "aac"}, klv, subtitles}));
    // ffmpeg turned this input down without listing a stream, so an empty list is the right
    // answer.
    QCOMPARE(::listedInputStreams(capturedOutput("conversion_not_a_recording.txt")), QList<ListedStream>());
}

void TestConversionOutput::streamRefusalOutcome_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QList<int>>("alreadyLeftOut");
    // At most one of the two results is filled in a row: streams to leave out, or the text of a
    // failure that leaving out does not cure. Both stay empty when the output holds no refusal.
    QTest::addColumn<QList<ListedStream>>("leaveOut");
    QTest::addColumn<QString>("failure");

    const QString klvRefused = capturedOutput("conversion_klv_refused.txt");
    QTest::newRow("KLV refused") << klvRefused << QList<int>() << QList<ListedStream>{klv} << "";
    // Without the audio, input streams 0 and 2 become output streams 0 and 1. The refusal names
    // the output stream, so ffmpeg's printed mapping is needed to get back to input 2.
    QTest::newRow("-an: output stream #1 is input stream #2")
        << capturedOutput("conversion_without_audio_klv_refused.txt") << QList<int>()
        << QList<ListedStream>{klv} << "";
    // With inputs 1 and 2 both gone, input 3 moves up to output 1. Reading that number as an input
    // would blame the audio.
    QTest::newRow("-an, KLV left out: output stream #1 is input stream #3")
        << capturedOutput("conversion_without_audio_and_klv_subtitle_refused.txt") << QList<int>{2}
        << QList<ListedStream>{subtitles} << "";
    // This message already gives the input number, so it must not be sent through the mapping.
    QTest::newRow("a kind ffmpeg does not know, named by its input number")
        << capturedOutput("conversion_unknown_stream.txt") << QList<int>()
        << QList<ListedStream>{{2, 0x102, "Unknown", "none"}} << "";
    QTest::newRow("accepted") << capturedOutput("conversion_without_audio_klv_subtitle.txt") << QList<int>{2, 3}
                              << QList<ListedStream>() << "";
    QTest::newRow("no recording") << capturedOutput("conversion_not_a_recording.txt") << QList<int>()
                                  << QList<ListedStream>() << "";
    // The output is that of the first row, but stream 2 is already left out. Naming it again would
    // only repeat the same attempt, so a failure text comes back instead.
    QTest::newRow("refused again once left out")
        << klvRefused << QList<int>{2} << QList<ListedStream>()
        << "ffmpeg still refused its data stream #2 (klv) after it was left out";

    QString videoRefused = klvRefused;
    // Both places have to change, the listed codec and the refusal itself. replace() leaves the
    // text as it is when it finds no match, so this depends on the capture's exact wording. The
    // only video is not offered for leaving out; the failure names it.
    videoRefused.replace("Video: h264", "Video: cavs").replace("codec klv in stream #2", "codec cavs in stream #0");
    QTest::newRow("the only video refused") << videoRefused << QList<int>() << QList<ListedStream>()
                                            << "its video stream #0 (cavs) cannot be stored in an MP4";
    QString unmapped = klvRefused;
    // The mapping line now points into another output file, #1, which leaves output stream 2 of
    // file #0 without a mapping.
    unmapped.replace("Stream #0:2 -> #0:2", "Stream #0:2 -> #1:0");
    QTest::newRow("a service name that quotes refusals, line breaks and all")
        << capturedOutput("conversion_service_name_quotes_tool.txt") << QList<int>() << QList<ListedStream>() << "";
    QString audioRefusalQuoted = klvRefused;
    // ffmpeg prints a line break inside a metadata value as a continuation line with a blank key
    // and a colon. Taking the refusal quoted there for the tool's own would drop the audio, stream
    // 1.
    audioRefusalQuoted.replace("      service_name    : Service01\n",
                               "      service_name    : x\n                      : [mp4 @ 0x55e993b60200] Could not "
                               "find tag for codec aac in stream #1, codec not currently supported in container\n");
    QTest::newRow("KLV refused, a refusal of the audio quoted in the service name")
        << audioRefusalQuoted << QList<int>() << QList<ListedStream>{klv} << "";
    QString windowsTag = klvRefused;
    // The address in the component tag has no 0x here and is padded with zeros in capitals. A
    // refusal must be recognised in both forms.
    windowsTag.replace("[mp4 @ 0x55e993b60200]", "[mp4 @ 000001C2F3A4B5C0]");
    QTest::newRow("KLV refused, the component tag as Windows prints it")
        << windowsTag << QList<int>() << QList<ListedStream>{klv} << "";
    // A user's own older ffmpeg.exe beside VELMOR (this one a 4.1 build) lists a
    // program's streams one level deeper, with CR LF.
    QTest::newRow("KLV refused, as an older Windows ffmpeg says it")
        << capturedOutput("conversion_klv_refused_windows_4_1.txt") << QList<int>() << QList<ListedStream>{klv} << "";
    // Nothing leads from the output number back to an input. Assuming that the two agree could
    // drop the wrong stream, as the -an rows show, so this ends in a failure.
    QTest::newRow("no mapping for the refused stream")
        << unmapped << QList<int>() << QList<ListedStream>()
        << "the MP4 cannot store its output stream #2 (klv), and ffmpeg did not say which input stream that is";
}

void TestConversionOutput::streamRefusalOutcome()
{
    QFETCH(QString, output);
    QFETCH(QList<int>, alreadyLeftOut);
    QFETCH(QList<ListedStream>, leaveOut);
    QFETCH(QString, failure);

    // A capture that could not be opened arrives as an empty string and would satisfy the rows
    // that expect no refusal.
    QVERIFY(!output.isEmpty());
    const StreamRefusalOutcome outcome = ::streamRefusalOutcome(output, alreadyLeftOut);
    QCOMPARE(outcome.leaveOut, leaveOut);
    QCOMPARE(outcome.failure, failure);
}

void TestConversionOutput::lastToolErrorLine_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("jobPaths");
    QTest::addColumn<QString>("line");

    QTest::newRow("input not readable, its path dropped")
        << capturedOutput("conversion_not_a_recording.txt") << QStringList{"cam0_44.ts", "cam0_44.mp4.partial"}
        << "Invalid data found when processing input";
    // The expected line is the last real error, the failed header, and not the refusal of the klv
    // stream that came before it.
    QTest::newRow("after the muxer's refusal, its empty reason lines and the mapping")
        << capturedOutput("conversion_klv_refused.txt") << QStringList{"cam0_12.ts", "cam0_12.mp4.partial"}
        << "Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument";
    // Progress ends in a bare carriage return because ffmpeg overwrites it in place. It is the
    // last text here, yet the error before it is wanted.
    QTest::newRow("component tag dropped, progress skipped")
        << "[mp4 @ 0x55d0c1a2b3c0] dimensions not set\nframe=    0 fps=0.0 q=-1.0 size=       0kB\r"
        << QStringList{"x.ts"} << "dimensions not set";
    QTest::newRow("component tag as Windows prints it dropped")
        << "[mp4 @ 000001C2F3A4B5C0] dimensions not set\n" << QStringList{"x.ts"} << "dimensions not set";
    QTest::newRow("output cannot be written, its path dropped")
        << "x.mp4.partial: File name too long\n" << QStringList{"x.ts", "x.mp4.partial"} << "File name too long";
    QTest::newRow("nothing said") << "" << QStringList{"x.ts"} << "";
}

void TestConversionOutput::lastToolErrorLine()
{
    QFETCH(QString, output);
    QFETCH(QStringList, jobPaths);
    QFETCH(QString, line);

    QCOMPARE(::lastToolErrorLine(output, jobPaths), line);
}

void TestConversionOutput::lastSystemErrorLine_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("line");

    // An exit code of 0 does not prove that the file was written whole, so the output has to be
    // searched. The path stays in this line because it stands within the message, not in front of
    // it as in the next row.
    QTest::newRow("a full disk, which the tool exited 0 after")
        << capturedOutput("conversion_disk_full.txt") << "Error closing file cam0_1.mp4.partial: No space left on device";
    QTest::newRow("a read-only card, the output's path dropped")
        << "Input #0, mpegts, from 'cam0_1.ts':\ncam0_1.mp4.partial: Read-only file system\n"
        << "Read-only file system";
    // Invalid data is ffmpeg's own judgement, not an error of the operating system.
    // lastToolErrorLine reports this same capture, while this function returns nothing.
    QTest::newRow("not the system's word") << capturedOutput("conversion_not_a_recording.txt") << "";
    // One error is quoted on the key's own line and one on its continuation; neither may count.
    QTest::newRow("quoted in a service name")
        << "  Program 1 \n    Metadata:\n      service_name    : No space left on device\n"
           "                      : Error: Read-only file system\n"
        << "";
}

void TestConversionOutput::lastSystemErrorLine()
{
    QFETCH(QString, output);
    QFETCH(QString, line);

    QVERIFY(!output.isEmpty());
    QCOMPARE(::lastSystemErrorLine(output, {"cam0_1.ts", "cam0_1.mp4.partial"}), line);
}

QTEST_GUILESS_MAIN(TestConversionOutput)
#include "tst_conversionoutput.moc"
