// The stages of a directory run, driven without any window: the run's questions
// are answered by a script, its log is what it hands to them.
#include "scriptedquestions.h"
#include "support/mediafixtures.h"
#include "support/scratchcard.h"
#include "support/standinoutputs.h"
#include "support/standintools.h"
#include "support/testfiles.h"
#include "support/tracewatch.h"
#include "ui/recordingrecipes.h"

#include "folder/folderidentity.h"
#include "folder/folderlock.h"
#include "folder/folderpaths.h"
#include "folder/nativepath.h"
#include "join/writerprobe.h"
#include "run/directoryrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Opens the log of a run. Tests that compare a whole log from its start put it before "Processing
// directory: ".
const QString hyphenLine = QStringLiteral("----------------------------------------------------------------------\n");

// Hidden files are listed too, so that a leftover under a dotted name would show up; folders are
// not. The explicit sort gives a case-sensitive order, where QDir's own default ignores case, so
// that expected lists sorted the same way compare equal.
QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// The log without the line that says where the run's log file is: its name holds
// the moment the run started.
QString withoutRunLogNote(QString log)
{
    // MultilineOption lets ^ match at the start of each line instead of only at the start of the
    // log. The dot does not match a newline, so exactly the note's own line goes, together with
    // its line end.
    static const QRegularExpression runLogNote(QStringLiteral("^NOTE: this run's log is kept in .*\n"),
                                               QRegularExpression::MultilineOption);
    return log.remove(runLogNote);
}

// A segment of whole packets, each byte the sync byte, told apart by its length.
QByteArray packets(int count)
{
    // Two results joined equal one of the summed count: packets(2) + packets(3) is packets(5).
    // Where a test must tell whose bytes a file holds, it needs another fill byte, as
    // joinIsSkipped uses 'H' and 'I'.
    return QByteArray(188 * count, 'G');
}

} // namespace

class TestRunStages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void joinIsSkipped_data();
    void joinIsSkipped();
    void cutRemovalIsFinished_data();
    void cutRemovalIsFinished();
    void writerDuringRemoval_data();
    void writerDuringRemoval();
    void refusedStreamsAreLeftOut();
    void mp4Verdicts_data();
    void mp4Verdicts();
    void wavMissingSamplesIsRejected();
    void overwriteIsAsked_data();
    void overwriteIsAsked();
    void missingToolIsToldOncePerRun();
    void sourceChanged_data();
    void sourceChanged();
    void leftoverPartialThatCannotBeRemoved();
    void folderGoneDuringConversion_data();
    void folderGoneDuringConversion();
    void lockHeldElsewhere();
    void stopAtEveryMoment_data();
    void stopAtEveryMoment();

private:
    // Joins with '/' on every platform, which Qt accepts. Where the log shows a path in the
    // platform's form, the expected text has to go through QDir::toNativeSeparators.
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }
    // Must come before the run starts, since the run finds the tool through PATH in toolsDir.
    // QVERIFY returns only from this helper: a failed installation marks the test as failed, but
    // the caller goes on.
    void useStandIn(const QString &script) { QVERIFY(!installStandInTool(toolsDir, script).isEmpty()); }
    // Runs the card to its verdict with the stand-in tools first on PATH; the
    // verdict, checked against the failures the run reports with it.
    QString runToVerdict(DirectoryRun &run, bool fullyAutomatic = false);
    // Cuts one continuous recording, made by the real tool, into the named segments.
    void makeRun(double seconds, const QStringList &segments);

    // An optional, so that init can build a new one for each row and cleanup can end it at a known
    // moment. card and toolsDir are copies of its paths and mean nothing once it is reset.
    std::optional<ScratchCard> scratch;
    QString card;
    QString toolsDir;
};

void TestRunStages::initTestCase()
{
    // When initTestCase fails, Qt Test runs none of the test functions, so a missing tool shows as
    // this one message and not as a string of odd failures in the tests that make real media.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(), "these tests need the real ffmpeg");
}

void TestRunStages::init()
{
    scratch.emplace(QStringLiteral("card"), true);
    QVERIFY(scratch->isValid());
    card = scratch->card();
    toolsDir = scratch->tools();
}

void TestRunStages::cleanup()
{
    scratch.reset();
}

QString TestRunStages::runToVerdict(DirectoryRun &run, bool fullyAutomatic)
{
    // The spy has to exist before start(), because a run can finish inside that call, as the
    // refused one in lockHeldElsewhere does.
    QSignalSpy finished(&run, &DirectoryRun::finished);
    withPathPrepended(toolsDir, [&] {
        run.start(card, fullyAutomatic);
        // wait() waits for a further signal, so calling it after a run that finished inside
        // start() would sit out the full two minutes for nothing.
        if (finished.isEmpty())
            finished.wait(120000);
    });
    // A timeout leaves no signal and a repeated verdict leaves two. Both give a text that no test
    // expects, so the caller's comparison fails.
    if (finished.size() != 1 || run.isRunning())
        return QStringLiteral("no verdict");
    const QString verdict = finished.first().at(0).toString();
    const int failures = finished.first().at(1).toInt();
    // The wording has no singular: 0 gives "Successful!", 1 gives "1 Failures!".
    const QString expected =
        failures == 0 ? QStringLiteral("Successful!") : QString::number(failures) + QStringLiteral(" Failures!");
    // A verdict that disagrees with the number sent beside it comes back as, for example,
    // "Successful! with 2". It matches no expected text and shows both halves of the
    // contradiction.
    return verdict == expected ? verdict : verdict + QStringLiteral(" with ") + QString::number(failures);
}

void TestRunStages::makeRun(double seconds, const QStringList &segments)
{
    QStringList pieces;
    // The pieces are passed in the order of the names, so the caller has to list the segments in
    // the order in which their video plays.
    for (const QString &segment : segments)
        pieces << path(segment);
    QVERIFY(makeSplitRecording(pieces, seconds));
}

void TestRunStages::joinIsSkipped_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("contents");
    QTest::addColumn<QString>("expected"); // the log after "Found 1 camera recording(s) to join\n"

    // The heading counts only segments that hold something, hence "(0 segments)", while the error
    // counts the files that were found, hence "all 2".
    QTest::newRow("every segment empty")
        << QStringList{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts"} << QList<QByteArray>{{}, {}}
        << "\nProcessing camera 0, run 12 (0 segments)\n"
           "ERROR: camera 0 run 12 has no video at all - all 2 segment(s) are empty. Nothing to convert for this run.\n";
    // The second number is beyond a 32-bit int, whose largest value is 2147483647. The heading
    // counts just the other segment, but the whole run is left alone, since a join without the
    // unplaceable one would lack its video.
    QTest::newRow("a segment numbered too high")
        << QStringList{"cam0_logger_12_0.ts", "cam0_logger_12_99999999999.ts"}
        << QList<QByteArray>{packets(2), packets(3)}
        << "\nProcessing camera 0, run 12 (1 segments)\n"
           "WARNING: camera 0 run 12 has segments numbered too high to put in order (cam0_logger_12_99999999999.ts)"
           " - nothing of that run was joined or deleted\n";
    // The earlier join holds segments 0 and 1, which are gone; 2 came later.
    QTest::newRow("an earlier join that the segments do not hold")
        << QStringList{"cam0_12.ts", "cam0_logger_12_2.ts"}
        << QList<QByteArray>{packets(2) + QByteArray(188, 'H'), QByteArray(188, 'I')}
        << "\nProcessing camera 0, run 12 (1 segments)\n"
           "  earliest segment present is 2; earlier ones were reaped on the unit\n"
           "ERROR: cam0_12.ts holds video that the segments of camera 0 run 12 here (cam0_logger_12_2.ts) do not - "
           "they were not joined, so that it and its MP4 are kept. Move cam0_12.ts and its MP4 elsewhere and run "
           "again to join them on their own.\n"
           "Not converting cam0_12.ts - its concatenation failed\n";
#ifndef Q_OS_WIN
    // Both files have 376 bytes and differ only in content, so a comparison by size would not tell
    // them apart. The row is left out on Windows, where the two names would normally mean one
    // file.
    QTest::newRow("two recordings under names that differ by case")
        << QStringList{"cam0_logger_1_0.ts", "CAM0_LOGGER_1_0.TS"}
        << QList<QByteArray>{packets(2), QByteArray(188 * 2, 'H')}
        << "\nProcessing camera 0, run 1 (2 segments)\n"
           "ERROR: camera 0 run 1 has two different recordings under names that differ only by case "
           "(CAM0_LOGGER_1_0.TS, cam0_logger_1_0.ts) - nothing was joined or deleted\n";
#endif
}

// Each reason to leave a run alone is one failure, and nothing of the run is
// joined, asked about, deleted or converted.
void TestRunStages::joinIsSkipped()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, contents);
    QFETCH(QString, expected);
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(writeFile(path(names.at(i)), contents.at(i)));
    // With a tool that would succeed, a conversion started by mistake leaves an MP4 behind, and
    // the listing of the card below would show it.
    useStandIn(fakeTool(QStringLiteral("copy")));

    ScriptedQuestions questions;
    // Yes to everything, in a fully automatic run, is the setting in which a join or removal would
    // meet the least resistance. That the files survive must then come from the check under test.
    questions.overwrite = questions.remove = true;
    DirectoryRun run(questions);
    QCOMPARE(runToVerdict(run, true), QStringLiteral("1 Failures!"));

    // Matching the end of the log, and not just a part of it, proves that nothing was logged
    // between the reason and the closing line, so no conversion stage was announced.
    QVERIFY2(questions.log.endsWith(QStringLiteral("Found 1 camera recording(s) to join\n") + expected
                                    + QStringLiteral("\nProcessing completed with errors\n")),
             qPrintable(questions.log));
    QCOMPARE(questions.asked, QStringList());
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(filesIn(card), sorted);
    // The names alone would not show a file that was rewritten in place.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(readFile(path(names.at(i))), contents.at(i));
}

void TestRunStages::cutRemovalIsFinished_data()
{
    QTest::addColumn<bool>("fullyAutomatic");
    QTest::newRow("fully automatic") << true;
    QTest::newRow("asked") << false;
}

// A run stopped while it removed the segments of a whole join leaves the later
// ones; the next run removes them, asking as for any clean join, and converts.
void TestRunStages::cutRemovalIsFinished()
{
    QFETCH(bool, fullyAutomatic);
    // The lengths are 564, 376 and 752 bytes. The join holds all 1692, and only the last two
    // segments are written to the card, which is the state after segment 0 was removed and the run
    // was stopped.
    const QList<QByteArray> segments{packets(3), QByteArray(188 * 2, 'G'), packets(4)};
    QVERIFY(writeFile(path("cam0_12.ts"), segments.at(0) + segments.at(1) + segments.at(2)));
    QVERIFY(writeFile(path("cam0_logger_12_1.ts"), segments.at(1)));
    QVERIFY(writeFile(path("cam0_logger_12_2.ts"), segments.at(2)));
    useStandIn(fakeTool(QStringLiteral("copy")));

    ScriptedQuestions questions;
    questions.remove = true;
    DirectoryRun run(questions);
    QCOMPARE(runToVerdict(run, fullyAutomatic), QStringLiteral("Successful!"));

    // One unbroken text checks the order as well: the join is recognised, both leftovers go, and
    // only then does the conversion begin. No concatenation may be logged in between.
    QVERIFY2(questions.log.contains(QStringLiteral(
                 "\nProcessing camera 0, run 12 (2 segments)\n"
                 "  cam0_12.ts already holds these segments: an earlier run joined them and was stopped while it "
                 "removed them\n"
                 "Removing cam0_logger_12_1.ts\n"
                 "Removing cam0_logger_12_2.ts\n"
                 "\n*** Converting ts files to mp4 ***\n"
                 "Converting cam0_12.ts to mp4\n")),
             qPrintable(questions.log));
    // remove is set to true in both rows, but only the asked one consults it; the fully automatic
    // run must not raise the question at all.
    const QStringList asked = fullyAutomatic
        ? QStringList()
        : QStringList{QStringLiteral("remove Camera 0 run 12 joined successfully from 2 segments.\n\nDelete the "
                                     "original segment files?\n\nThey cannot be recovered afterwards, and they are "
                                     "the only copy if this folder came straight off the SD card.")};
    QCOMPARE(questions.asked, asked);
    QCOMPARE(filesIn(card), (QStringList{"cam0_12.mp4", "cam0_12.ts"}));
    // The MP4 must hold segment 0 too, which by now exists only inside the join.
    QCOMPARE(copiedIntoMp4(path("cam0_12.mp4")), segments.at(0) + segments.at(1) + segments.at(2));
}

void TestRunStages::writerDuringRemoval_data()
{
    QTest::addColumn<bool>("fullyAutomatic"); // else the removal is answered Yes
    QTest::addColumn<bool>("opens");          // else the writer appends a packet at once
    QTest::addColumn<int>("written");         // which segment

    // With 2, segments 0 and 1 are removed and the last stays. With 1, only segment 0 is removed,
    // and segment 2 stays as well although nobody wrote to it.
    QTest::newRow("fully automatic, the last one appended to") << true << false << 2;
    QTest::newRow("fully automatic, the last one opened") << true << true << 2;
    QTest::newRow("asked, the middle one appended to") << false << false << 1;
}

// A writer that comes while the segments are removed, after the first is gone:
// the segment it writes, and every one after it, stay with all written into them.
void TestRunStages::writerDuringRemoval()
{
    QFETCH(bool, fullyAutomatic);
    QFETCH(bool, opens);
    QFETCH(int, written);
    // The rows that only open the file rely on the file system reporting a writer, as the size has
    // not changed yet. A file of our own, held open beside the card, shows whether it does. The
    // appending rows need no such support, because the grown size gives the writer away.
    if (opens) {
        const QString probe = scratch->path() + QStringLiteral("/held open");
        QFile held(probe);
        QVERIFY(held.open(QIODevice::WriteOnly));
        if (WriterProbe::ask(nativePathOf(probe)) != WriterProbe::Answer::Writer)
            QSKIP("this file system does not tell of writers; a writer that has not written yet leaves no trace");
    }

    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"};
    makeRun(3.0, segments);
    // Kept in memory, because the run deletes some of these files and the join has to be compared
    // with all of them.
    QList<QByteArray> before;
    for (const QString &segment : segments)
        before << readFile(path(segment));
    const QByteArray packet(188, 'G');

    QFile held(path(segments.at(written)));
    // The hook fires on the trace of segment 1's removal, when segment 0 is already gone. With
    // written 2 the writer comes one segment ahead of the removal; with written 1 it comes to the
    // very segment whose turn it is, and that one must still be kept.
    const TraceWatch removals([&](const QString &line) {
        // Once the file is held open, a further trace line naming segment 1 must not open it
        // again, since opening an open QFile fails.
        if (!line.contains(QStringLiteral(" - removing")) || !line.contains(segments.at(1)) || held.isOpen())
            return;
        QVERIFY(held.open(QIODevice::WriteOnly | QIODevice::Append));
        // The appending rows close at once, so only the new size tells of the writer. The opening
        // rows write nothing yet and keep the handle, so only the open file tells of it.
        if (!opens) {
            QCOMPARE(held.write(packet), qint64(packet.size()));
            held.close();
        }
    });
    ScriptedQuestions questions;
    questions.remove = true;
    DirectoryRun run(questions);
    QCOMPARE(runToVerdict(run, fullyAutomatic), QStringLiteral("1 Failures!"));
    // In the opening rows this also proves that the hook fired: without a matching trace line the
    // file would still be closed here.
    QCOMPARE(held.isOpen(), opens);
    if (opens) {
        // Written after the run has ended. On Unix a file deleted while open still takes writes,
        // so the later comparison of the file at its path is what shows that it was kept and not
        // merely still open.
        QCOMPARE(held.write(packet), qint64(packet.size()));
        held.close();
    }

    // For written 2 this gives the lines for segments 0 and 1, for written 1 only the line for
    // segment 0. The warning must follow directly, so no further removal can hide between them.
    QString removing;
    for (int i = 0; i < written; ++i)
        removing += QStringLiteral("Removing ") + segments.at(i) + QLatin1Char('\n');
    // The numbers are the size when joined and that size plus the 188 bytes of one packet.
    const QString what = opens ? QStringLiteral("is still being written")
                               : QStringLiteral("changed after it was joined (%1 bytes then, %2 bytes now)")
                                     .arg(before.at(written).size())
                                     .arg(before.at(written).size() + packet.size());
    QVERIFY2(questions.log.contains(removing + QStringLiteral("WARNING: ") + segments.at(written) + QLatin1Char(' ')
                                    + what
                                    + QStringLiteral(". It and the segments after it of camera 0 run 12 are kept, "
                                                     "and the joined file may lack what was written to them since.\n"
                                                     "\n*** Converting ts files to mp4 ***\n")),
             qPrintable(questions.log));
    // The one question covers all segments of the run; it is not repeated for each file or after
    // the writer was noticed.
    QCOMPARE(questions.asked.size(), fullyAutomatic ? 0 : 1);
    for (int i = 0; i < segments.size(); ++i) {
        QCOMPARE(QFile::exists(path(segments.at(i))), i >= written);
        // The written segment must hold its old bytes plus the packet; those after it must be
        // unchanged.
        if (i >= written)
            QCOMPARE(readFile(path(segments.at(i))), i == written ? before.at(i) + packet : before.at(i));
    }
    // The join keeps the state from before the writer came and lacks the extra packet, which is
    // why the segment itself has to stay.
    QCOMPARE(readFile(path("cam0_12.ts")), before.at(0) + before.at(1) + before.at(2));
}

// The real tool refuses an MP4 with streams it cannot hold, once for each kind:
// the run converts again without them, says so, and judges the MP4 by the rest.
void TestRunStages::refusedStreamsAreLeftOut()
{
    using namespace recordingrecipes;
    const QString klv = scratch->path() + QStringLiteral("/klv.bin");
    QVERIFY(writeFile(klv, klvMetadataChunks(75)));
    const QString source = path("cam0_4.ts");
    // The same data file goes in twice. The program map entries are then rewritten so that one
    // stream is announced as klv and the other as dvb_subtitle, which gives the tool two different
    // kinds to refuse in one source.
    QVERIFY(runFfmpeg(recording(movingPicture() + tone() + dataInput(klv) + dataInput(klv), 4, keptPicture() + aac(),
                                source)));
    QVERIFY(rewriteProgramMapEntry(source, klvPid, 0x15, klvDescriptor));
    QVERIFY(rewriteProgramMapEntry(source, subtitlePid, 0x06, subtitlingDescriptor));
    const QByteArray sourceBytes = readFile(source);

    ScriptedQuestions questions;
    DirectoryRun run(questions);
    QCOMPARE(runToVerdict(run), QStringLiteral("Successful!"));

    // Streams 0 and 1 are the picture and the sound, so the two left out are #2 and #3. Each gets
    // a NOTE and none counts as a failure.
    QVERIFY2(questions.log.contains(QStringLiteral(
                 "Converting cam0_4.ts to mp4\n"
                 "NOTE: cam0_4.ts - its data stream #2 (klv) cannot be stored in an MP4 and was left out; cam0_4.ts "
                 "keeps it\n"
                 "NOTE: cam0_4.ts - its subtitle stream #3 (dvb_subtitle) cannot be stored in an MP4 and was left "
                 "out; cam0_4.ts keeps it\n"
                 "\nProcessing completed with no errors\n")),
             qPrintable(questions.log));
    // The repeated attempts belong to one conversion and must not be announced again.
    QCOMPARE(questions.log.count(QStringLiteral("Converting cam0_4.ts")), 1);
    QCOMPARE(probeMedia(path("cam0_4.mp4")).codecNames, (QStringList{"h264", "aac"}));
    // Leaving streams out must not cost any of the picture, so the video packets are counted on
    // both sides.
    QCOMPARE(videoPacketCount(path("cam0_4.mp4")), videoPacketCount(source));
    QCOMPARE(readFile(source), sourceBytes);
    // Each refused attempt may have begun an output of its own; none of them may stay on the card.
    QCOMPARE(partialsIn(card), QStringList());
}

void TestRunStages::mp4Verdicts_data()
{
    QTest::addColumn<QString>("convert");        // the stand-in's conversion commands
    QTest::addColumn<QString>("outputDuration"); // what the MP4's index claims
    QTest::addColumn<QString>("expectedLine");   // in the log after "Converting ..."
    QTest::addColumn<bool>("kept");

    // An empty script makes no output and gives no reason, so the failure line has nothing to add
    // after the file name.
    QTest::newRow("no output") << "" << "00:01:40.00" << "Failed to convert cam0_12.ts\n" << false;
    QTest::newRow("unusable") << "copy" << "N/A"
                              << "Failed to convert cam0_12.ts - the mp4 has no playable duration and is unusable\n"
                              << false;
    // 400000 of the source's 1000000 bytes are the 40% in the line. The claimed 99 s of 100 s
    // would pass as complete, so only the amount of data shows that video is missing.
    QTest::newRow("incomplete") << "copy 400000" << "00:01:39.00"
                                << "Failed to convert cam0_12.ts - the mp4 claims the full duration but holds only "
                                   "40% of the source bytes, so most of the video is missing\n"
                                << false;
    // 95 s of 100 s draws a note but no failure, and the MP4 stays. Together with the next row,
    // where 98 s passes without a word, it places the tolerance between 2 and 5 seconds for a
    // source of this length.
    QTest::newRow("short") << "copy" << "00:01:35.00"
                           << "NOTE: cam0_12.ts yielded 95s of video from a source advertising 100s. Usually the "
                              "source is damaged past that point and this is all there was to recover - check the "
                              "mp4 before deleting anything.\n"
                           << true;
    QTest::newRow("good") << "copy" << "00:01:38.00" << "" << true;
    // The tool's bracketed prefix with its memory address is dropped, and "ffmpeg: " takes its
    // place. The cause comes before the state of the file that it explains.
    QTest::newRow("the tool's reason first")
        << "stderr [mp4 @ 0x55d0c1a2b3c0] muxer gave up\ncopy 0\nexit 1" << "N/A"
        << "Failed to convert cam0_12.ts - ffmpeg: muxer gave up - the mp4 has no playable duration and is unusable\n"
        << false;
}

void TestRunStages::mp4Verdicts()
{
    QFETCH(QString, convert);
    QFETCH(QString, outputDuration);
    QFETCH(QString, expectedLine);
    QFETCH(bool, kept);
    // A round million bytes makes the percentage exact.
    const QByteArray source(1000000, 'G');
    QVERIFY(writeFile(path("cam0_12.ts"), source));
    useStandIn(fakeTool(convert, outputDuration));

    ScriptedQuestions questions;
    DirectoryRun run(questions);
    QCOMPARE(runToVerdict(run), kept ? QStringLiteral("Successful!") : QStringLiteral("1 Failures!"));

    // The log is compared as a whole, so an extra or missing line fails the row. The note about
    // the log file has to go first, because its text differs from run to run.
    QCOMPARE(withoutRunLogNote(questions.log),
             hyphenLine + QStringLiteral("Processing directory: ") + QDir::toNativeSeparators(card)
                 + QStringLiteral("\n\n*** Converting ts files to mp4 ***\nConverting cam0_12.ts to mp4\n")
                 + expectedLine
                 + (kept ? QStringLiteral("\nProcessing completed with no errors\n")
                         : QStringLiteral("\nProcessing completed with errors\n")));
    QCOMPARE(QFile::exists(path("cam0_12.mp4")), kept);
    if (kept)
        QCOMPARE(copiedIntoMp4(path("cam0_12.mp4")), source);
    // A rejected output must leave neither the finished name nor its partial, and a kept one must
    // have been moved off the partial name.
    QCOMPARE(partialsIn(card), QStringList());
    QCOMPARE(readFile(path("cam0_12.ts")), source);
}

void TestRunStages::wavMissingSamplesIsRejected()
{
    const QString raw = path("audio1.raw");
    // 2 s at 16000 samples a second and 2 bytes a sample are 64000 bytes. The WAV cut to 1 s holds
    // 32000, the two numbers in the expected line.
    QVERIFY(makeRawAudio(raw, 2.0));
    const QByteArray rawBytes = readFile(raw);
    // A tool that gives up half-way: the real tool's WAV of the first second.
    const QString halfWav = scratch->path() + QStringLiteral("/half.wav");
    QVERIFY(runFfmpeg({"-v", "error", "-f", "s16le", "-ar", "16000", "-ac", "1", "-i", raw, "-t", "1", "-f", "wav",
                       halfWav}));
    useStandIn(QStringLiteral("copy-from ") + halfWav);

    ScriptedQuestions questions;
    DirectoryRun run(questions);
    QCOMPARE(runToVerdict(run), QStringLiteral("1 Failures!"));

    // The sizes count audio only, without the WAV's header, and the line carries no word from the
    // tool: the run found the shortage by comparing the amounts.
    QVERIFY2(questions.log.contains(QStringLiteral("Converting audio1.raw to wav\nFailed to convert audio1.raw - the "
                                                   "wav holds 32000 of 64000 bytes of audio\n")),
             qPrintable(questions.log));
    QCOMPARE(filesIn(card), QStringList{"audio1.raw"});
    QCOMPARE(readFile(raw), rawBytes);
}

void TestRunStages::overwriteIsAsked_data()
{
    QTest::addColumn<bool>("fullyAutomatic");
    QTest::addColumn<bool>("answer");
    QTest::newRow("declined") << false << false;
    QTest::newRow("agreed") << false << true;
    // The scripted answer is no, yet the MP4 is replaced, which shows that a fully automatic run
    // does not consult it.
    QTest::newRow("fully automatic") << true << false;
}

// The question names the full path; an existing MP4 is replaced only with leave,
// and only once its replacement passed its checks.
void TestRunStages::overwriteIsAsked()
{
    QFETCH(bool, fullyAutomatic);
    QFETCH(bool, answer);
    const QByteArray source = packets(1000);
    QVERIFY(writeFile(path("cam0_12.ts"), source));
    QVERIFY(writeFile(path("cam0_12.mp4"), "an older mp4"));
    useStandIn(fakeTool(QStringLiteral("copy"), QStringLiteral("00:01:39.00")));

    ScriptedQuestions questions;
    questions.overwrite = answer;
    DirectoryRun run(questions);
    // Declining is no failure: the file is passed over and the run still ends well.
    QCOMPARE(runToVerdict(run, fullyAutomatic), QStringLiteral("Successful!"));

    const bool replaced = fullyAutomatic || answer;
    QCOMPARE(questions.asked,
             fullyAutomatic ? QStringList() : QStringList{QStringLiteral("overwrite ") + path("cam0_12.mp4")});
    // The result is compared with replaced, so the declined row also proves that no removal was
    // logged. In the other rows the old file goes only after the conversion was announced.
    QCOMPARE(questions.log.contains(QStringLiteral("Converting cam0_12.ts to mp4\nRemoving existing file: ")
                                    + QDir::toNativeSeparators(path("cam0_12.mp4")) + QLatin1Char('\n')),
             replaced);
    QCOMPARE(copiedIntoMp4(path("cam0_12.mp4")), replaced ? source : QByteArray("an older mp4"));
}

// Every job of both stages fails to start: the driver is told once a run, and
// every file is counted.
void TestRunStages::missingToolIsToldOncePerRun()
{
    for (const QString &name : {"cam0_1.ts", "cam0_2.ts"})
        QVERIFY(writeFile(path(name), packets(1)));
    QVERIFY(writeFile(path("audio.raw"), QByteArray(320, '\0')));

    ScriptedQuestions questions;
    DirectoryRun run(questions);
    // The same DirectoryRun is used twice, so whatever it remembers about having told of the
    // missing tool must be forgotten at each start.
    for (int pass = 0; pass < 2; ++pass) {
        questions.asked.clear();
        // A new spy for each pass, so that first() below is this pass's verdict.
        QSignalSpy finished(&run, &DirectoryRun::finished);
        // The log grows across both passes. Cutting it at this length leaves the lines of the
        // current run, without which the count of 1 would fail in the second pass.
        const int logBefore = questions.log.size();
        withPath({toolsDir}, [&] {
            run.start(card, false);
            QVERIFY(!finished.isEmpty() || finished.wait(60000));
        });
        // Two videos and one audio file make 3. The ERROR line about the tool is not a fourth
        // failure.
        QCOMPARE(finished.first().at(0).toString(), QStringLiteral("3 Failures!"));
        QCOMPARE(questions.asked, QStringList{QStringLiteral("tool missing ffmpeg")});
        const QString log = questions.log.mid(logBefore);
        QCOMPARE(log.count(QStringLiteral("\nERROR: could not run ffmpeg - it is not installed or not where VELMOR "
                                          "expects it. Conversions cannot proceed.\n")),
                 1);
        for (const QString &name : {"cam0_1.ts", "cam0_2.ts", "audio.raw"})
            QCOMPARE(log.count(QStringLiteral("Failed to convert ") + name + QLatin1Char('\n')), 1);
    }
}

void TestRunStages::sourceChanged_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("change");   // done by the tool after it wrote its output
    QTest::addColumn<QString>("expected"); // after "Failed to convert " + source + " - "
    QTest::addColumn<QString>("kept");     // the output kept, unchecked, once its source is gone

    // The %1 is filled in for each row with the name under which the output is kept. That name
    // differs from the usual one, so an unchecked file does not pass for a finished conversion.
    const QString gone = QStringLiteral("its source is gone (card pulled out or folder moved?), so its output could "
                                        "not be checked against it and was kept as %1 - play it before relying on it");
    QTest::newRow("video source removed") << "cam0_12.ts" << "remove-input" << gone.arg("cam0_12.unverified.mp4")
                                          << "cam0_12.unverified.mp4";
    // 18800 bytes are 100 packets, and one more makes 18988. The output was made from a source
    // that no longer matches, and since the source is still there to convert again, the output is
    // discarded.
    QTest::newRow("video source grown")
        << "cam0_12.ts" << "grow-input 188"
        << "its source changed from 18800 to 18988 bytes while it was converted, so its output was discarded" << "";
    QTest::newRow("audio source removed") << "audio.raw" << "remove-input" << gone.arg("audio.unverified.wav")
                                          << "audio.unverified.wav";
}

void TestRunStages::sourceChanged()
{
    QFETCH(QString, source);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(QString, kept);
    QVERIFY(writeFile(path(source), QByteArray(18800, 'G')));
    // The change comes after the copy, so the output is complete by then and only the check
    // against the source can object.
    useStandIn(fakeTool(QStringLiteral("copy\n") + change));

    ScriptedQuestions questions;
    DirectoryRun run(questions);
    QCOMPARE(runToVerdict(run), QStringLiteral("1 Failures!"));

    QVERIFY2(questions.log.contains(QStringLiteral("Failed to convert ") + source + QStringLiteral(" - ") + expected
                                    + QLatin1Char('\n')),
             qPrintable(questions.log));
    QCOMPARE(partialsIn(card), QStringList());
    // Lists every MP4 and WAV, so it also fails if the output turned up under its usual name,
    // whether beside the kept one or instead of it.
    QCOMPARE(QDir(card).entryList({QStringLiteral("*.mp4"), QStringLiteral("*.wav")}, QDir::Files),
             kept.isEmpty() ? QStringList() : QStringList{kept});
    if (!kept.isEmpty())
        QCOMPARE(copiedIntoMp4(path(kept)), QByteArray(18800, 'G'));
}

// Left in place, the tool would stop at its overwrite prompt and its leftover be
// judged as this run's; the file is failed without starting the tool.
void TestRunStages::leftoverPartialThatCannotBeRemoved()
{
    QVERIFY(writeFile(path("cam0_1.ts"), packets(100)));
    QVERIFY(writeFile(path("cam0_2.ts"), packets(100)));
    const QString leftover = path("cam0_1.mp4.partial");
    // A folder with another folder inside stands where the partial file belongs. Removing it as a
    // file fails on any platform, whatever the rights of the user running the test.
    QVERIFY(QDir().mkpath(leftover + QStringLiteral("/inside")));
    // Kept outside the card, so that it does not appear in the listing of the card below.
    const QString starts = scratch->path() + QStringLiteral("/conversions started");
    useStandIn(fakeTool(QStringLiteral("append-args %1\ncopy").arg(starts), QStringLiteral("00:01:39.00")));

    ScriptedQuestions questions;
    DirectoryRun run(questions);
    QCOMPARE(runToVerdict(run), QStringLiteral("1 Failures!"));

    QVERIFY2(questions.log.contains(QStringLiteral("\n*** Converting ts files to mp4 ***\n"
                                                   "Failed to convert cam0_1.ts - the leftover ")
                                    + QDir::toNativeSeparators(leftover) + QStringLiteral(" cannot be removed: ")),
             qPrintable(questions.log));
    // The announcement is missing because the file fails before its conversion starts, while the
    // next file is converted as usual.
    QVERIFY(!questions.log.contains(QStringLiteral("Converting cam0_1.ts")));
    QVERIFY(questions.log.contains(QStringLiteral("Converting cam0_2.ts to mp4\n")));
    QVERIFY(!readFile(starts).contains("cam0_1.ts"));
    QVERIFY(QFileInfo(leftover + QStringLiteral("/inside")).isDir());
    // The leftover is a folder and so is not listed, and cam0_1.ts has no MP4 beside it.
    QCOMPARE(filesIn(card), (QStringList{"cam0_1.ts", "cam0_2.mp4", "cam0_2.ts"}));
}

void TestRunStages::folderGoneDuringConversion_data()
{
    QTest::addColumn<bool>("afterWriting");    // else before the tool wrote anything
    QTest::addColumn<bool>("emptyFolderLeft"); // at its path, as a pulled card leaves its mount point

    QTest::newRow("moved before the tool wrote") << false << false;
    QTest::newRow("moved after the tool wrote") << true << false;
    QTest::newRow("an empty folder left in its place") << true << true;
}

// One pulled card is one failure: the conversion under way says that its folder
// went, nothing more is tried, and nothing half-made stays, wherever it went.
void TestRunStages::folderGoneDuringConversion()
{
    QFETCH(bool, afterWriting);
    QFETCH(bool, emptyFolderLeft);
#ifdef Q_OS_WIN
    QSKIP("Windows refuses to move a folder that a run holds");
#endif
    QMap<QString, QByteArray> sources;
    for (const QString &name : {"cam0_1.ts", "cam0_2.ts", "audio.raw"}) {
        sources.insert(name, QByteArray(188 * 10, name.at(4).toLatin1()));
        QVERIFY(writeFile(path(name), sources.value(name)));
    }
    // The moved card and the control files lie beside the card, so moving it does not take away
    // the paths the tool is waiting on.
    const QString moved = scratch->path() + QStringLiteral("/moved card");
    const QString starts = scratch->path() + QStringLiteral("/conversions started");
    const QString ready = scratch->path() + QStringLiteral("/ready");
    const QString goFile = scratch->path() + QStringLiteral("/go");
    // The tool reports by creating one file and then waits for another. This holds the conversion
    // at a known point while the test moves the folder, with no guess about timing.
    const QString pause = QStringLiteral("touch %1\nwait-for %2\n").arg(ready, goFile);
    // The place of the pause decides the row: after the copy the output already exists when the
    // folder goes, before it the tool still has to write.
    useStandIn(fakeTool(QStringLiteral("append-pid %1\n").arg(starts)
                             + (afterWriting ? QStringLiteral("copy\n") + pause : pause + QStringLiteral("copy\n"))));

    ScriptedQuestions questions;
    DirectoryRun run(questions);
    QSignalSpy finished(&run, &DirectoryRun::finished);
    withPathPrepended(toolsDir, [&] {
        run.start(card, false);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 30000);
        // The tool is waiting and no events are processed from here until finished.wait(), so the
        // run meets the moved folder and the go file together, and its signal cannot arrive before
        // the wait.
        QVERIFY(QDir().rename(card, moved));
        if (emptyFolderLeft)
            QVERIFY(QDir().mkdir(card));
        QVERIFY(writeFile(goFile, ""));
        QVERIFY(finished.wait(120000));
    });

    QCOMPARE(finished.first().at(0).toString(), QStringLiteral("1 Failures!"));
    // Matching the end of the log shows that the second video and the audio file were neither
    // tried nor reported as failures of their own.
    QVERIFY2(questions.log.endsWith(
                 QStringLiteral("\n*** Converting ts files to mp4 ***\n"
                                "Converting cam0_1.ts to mp4\n"
                                "Failed to convert cam0_1.ts - its folder went away while it was converted (card "
                                "pulled out or folder moved?), so its output was discarded\n"
                                "ERROR: the folder ")
                 + QDir::toNativeSeparators(card)
                 + QStringLiteral(" cannot be read any more - what was left of the run in it was not done.\n"
                                  "\nProcessing completed with errors\n")),
             qPrintable(questions.log));
    // Each start of the tool adds one line, so a single line means that only cam0_1.ts was begun.
    QCOMPARE(readFile(starts).trimmed().split('\n').size(), 1);
    // A QMap hands out its keys in sorted order, the order of filesIn. A partial output that
    // travelled along with the folder would show up here as an extra name.
    QCOMPARE(filesIn(moved), QStringList(sources.keys()));
    for (auto source = sources.cbegin(); source != sources.cend(); ++source)
        QCOMPARE(readFile(moved + QLatin1Char('/') + source.key()), source.value());
    // The old path exists again in this row. A run that judged by the path alone would go on and
    // write into the wrong folder.
    if (emptyFolderLeft)
        QCOMPARE(filesIn(card), QStringList());
}

// Two runs on one folder, the second through a link to it: the second refuses
// while the first converts, and takes the folder once the first has its verdict.
void TestRunStages::lockHeldElsewhere()
{
    const QByteArray source = packets(10);
    QVERIFY(writeFile(path("cam0_1.ts"), source));
    const QString linked = scratch->path() + QStringLiteral("/link to card");
#ifdef Q_OS_WIN
    // Here the second spelling is the same path with a trailing slash instead of a link; either
    // way the two runs are given different texts for one folder.
    const QString second = card + QLatin1Char('/');
#else
    QVERIFY(QFile::link(card, linked));
    const QString second = linked;
#endif
    const QString goFile = scratch->path() + QStringLiteral("/go");
    // The first run stays in its conversion, and so holds the folder, until the test creates the
    // go file.
    useStandIn(fakeTool(QStringLiteral("wait-for %1\ncopy").arg(goFile), QStringLiteral("00:01:39.00")));

    ScriptedQuestions firstQuestions;
    ScriptedQuestions secondQuestions;
    // By the time the second run may convert, the first has left cam0_1.mp4 behind, so it will ask
    // and needs a yes to replace it.
    secondQuestions.overwrite = true;
    DirectoryRun first(firstQuestions);
    DirectoryRun secondRun(secondQuestions);
    QSignalSpy firstFinished(&first, &DirectoryRun::finished);
    QSignalSpy secondFinished(&secondRun, &DirectoryRun::finished);
    withPathPrepended(toolsDir, [&] {
        first.start(card, false);
        QTRY_VERIFY(firstQuestions.log.contains(QStringLiteral("Converting cam0_1.ts to mp4")));

        secondRun.start(second, false);
        // Checked without waiting: the refusal comes inside start().
        QCOMPARE(secondFinished.size(), 1);
        QCOMPARE(secondFinished.first().at(0).toString(), QStringLiteral("1 Failures!"));
        // The folder is shown as the user gave it, not as the folder it leads to. The log ends
        // right after the refusal, so no stage was begun.
        QCOMPARE(withoutRunLogNote(secondQuestions.log),
                 hyphenLine + QStringLiteral("Processing directory: ") + QDir::toNativeSeparators(second)
                     + QStringLiteral("\nERROR: another VELMOR window is converting ")
                     + QDir::toNativeSeparators(second)
                     + QStringLiteral(" - this run leaves it alone. Press Convert! again once that run has its "
                                      "verdict.\n\nProcessing completed with errors\n"));
        QVERIFY(first.isRunning());

        QVERIFY(writeFile(goFile, ""));
        QVERIFY(firstFinished.wait(60000));
        QCOMPARE(firstFinished.first().at(0).toString(), QStringLiteral("Successful!"));
        QCOMPARE(copiedIntoMp4(path("cam0_1.mp4")), source);

        // The same object that was refused is started again, so a refusal must leave nothing
        // behind that blocks a later start. The go file still exists and the tool does not wait
        // this time.
        secondRun.start(second, false);
        // The spy already holds the refusal, so the second verdict makes two.
        QVERIFY(secondFinished.size() == 2 || secondFinished.wait(60000));
        QCOMPARE(secondFinished.last().at(0).toString(), QStringLiteral("Successful!"));
    });
}

void TestRunStages::stopAtEveryMoment_data()
{
    QTest::addColumn<QString>("moment"); // the start of the log text whose event pass stops the run

    // The rows follow the order of a run. Each text is matched against the start of a logged
    // piece, and the first match stops the run from within that very call.
    QTest::newRow("at the start") << "Processing directory: ";
    QTest::newRow("joining") << "Adding cam0_logger_12_1.ts to output stream";
    QTest::newRow("joined") << "Completed concatenation";
    QTest::newRow("between two removals") << "Removing cam0_logger_12_0.ts";
    QTest::newRow("converting video") << "Converting cam0_12.ts to mp4";
    QTest::newRow("converting audio") << "Converting audio.raw to wav";
}

// A stop leaves nothing half-made and loses nothing done: every segment is there
// or in a joined file that holds it, every finished name holds a whole file, and
// nothing is asked, deleted or started afterwards. A new run finishes the work.
void TestRunStages::stopAtEveryMoment()
{
    QFETCH(QString, moment);
    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"};
    QByteArray joined;
    for (int i = 0; i < segments.size(); ++i) {
        // The segments have 2000, 2001 and 2002 packets, so each has its own size and the join has
        // 6003 packets.
        QVERIFY(writeFile(path(segments.at(i)), packets(2000 + i)));
        joined += packets(2000 + i);
    }
    const QString raw = path("audio.raw");
    QVERIFY(makeRawAudio(raw, 1.0));
    const QString wav = scratch->path() + QStringLiteral("/audio.wav");
    QVERIFY(runFfmpeg({"-v", "error", "-f", "s16le", "-ar", "16000", "-ac", "1", "-i", raw, "-f", "wav", wav}));
    // The probe reports a source of 100 s and the MP4 claims 99 s, so a finished conversion passes
    // its check. The sleep after each copy keeps the tool running with its output already written,
    // a state in which a stop has something to clean up.
    useStandIn(QStringLiteral("mp4-duration 00:01:39.00\n"
                              "on probe\n"
                              "stderr   Duration: 00:01:40.00, start: 1.400000, bitrate: 8 kb/s\n"
                              "exit 1\n"
                              "on convert *.raw\n"
                              "copy-from %1\n"
                              "sleep 1\n"
                              "on convert\n"
                              "copy\n"
                              "sleep 1\n")
                   .arg(wav));

    {
        ScriptedQuestions questions;
        // Held by pointer so that the run can be destroyed at a chosen point, before the card is
        // examined. questions is declared first and therefore outlives it.
        auto run = std::make_unique<DirectoryRun>(questions);
        int askedAtStop = -1;
        int loggedAtStop = -1;
        // ScriptedQuestions adds the text to its log before it calls this, so loggedAtStop lies
        // after the text that triggered the stop. The "Removing" line of segment 0 is thus not
        // counted among the lines that came later.
        questions.onLine = [&](const QString &text) {
            // askedAtStop doubles as the mark that the stop has happened, so a second matching
            // text does not stop the run again or move the two marks.
            if (askedAtStop < 0 && text.startsWith(moment)) {
                askedAtStop = questions.asked.size();
                loggedAtStop = questions.log.size();
                run->stop();
            }
        };
        QSignalSpy finished(run.get(), &DirectoryRun::finished);
        withPathPrepended(toolsDir, [&] {
            run->start(card, true);
            QTRY_VERIFY_WITH_TIMEOUT(askedAtStop >= 0, 60000);
            // The stop does not wait for the clean-up, so the events keep running until the
            // partials are gone.
            QTRY_COMPARE(partialsIn(card), QStringList());
        });
        QVERIFY(run->isStopping());
        // A stopped run gives no verdict, which is why this part cannot use runToVerdict.
        QCOMPARE(finished.size(), 0);
        QCOMPARE(questions.asked.size(), askedAtStop);
        QVERIFY2(!questions.log.mid(loggedAtStop).contains(QStringLiteral("Removing")),
                 qPrintable(questions.log.mid(loggedAtStop)));
        QCOMPARE(partialsIn(card), QStringList());
        {
            // Taking the lock succeeds only once the run has let go of it, although the run object
            // still exists. The claim ends with this block, as otherwise the new run further down
            // would be refused.
            const FolderLock claim = FolderLock::take(identityOfFolder(card));
            QVERIFY2(claim.lock, "the stopped run still holds its folder");
        }
        // What the application does at a stop: it quits, and the run goes with it.
        run.reset();
    }

    // The rule for every moment: a segment may be missing only if the join exists, and the join
    // must then hold the bytes of all three.
    const bool joinKept = QFile::exists(path("cam0_12.ts"));
    if (joinKept)
        QCOMPARE(readFile(path("cam0_12.ts")), joined);
    for (int i = 0; i < segments.size(); ++i) {
        if (!QFile::exists(path(segments.at(i))))
            QVERIFY2(joinKept, qPrintable(segments.at(i) + QStringLiteral(" is gone without its join")));
        else
            QCOMPARE(readFile(path(segments.at(i))), packets(2000 + i));
    }
    // The output may or may not exist, depending on the moment, but under its finished name it has
    // to be whole.
    if (QFile::exists(path("cam0_12.mp4")))
        QCOMPARE(copiedIntoMp4(path("cam0_12.mp4")), joined);
    if (QFile::exists(path("audio.wav")))
        QCOMPARE(readFile(path("audio.wav")), readFile(wav));

    ScriptedQuestions again;
    DirectoryRun rerun(again);
    // Each row leaves the card in a different state, from untouched to almost done, and all of
    // them must come to the same five checks below.
    QCOMPARE(runToVerdict(rerun, true), QStringLiteral("Successful!"));
    // The segments are gone and the raw audio is kept, with no partial or lock file left beside
    // the results.
    QCOMPARE(filesIn(card), (QStringList{"audio.raw", "audio.wav", "cam0_12.mp4", "cam0_12.ts"}));
    QCOMPARE(readFile(path("cam0_12.ts")), joined);
    QCOMPARE(copiedIntoMp4(path("cam0_12.mp4")), joined);
    QCOMPARE(readFile(path("audio.wav")), readFile(wav));
}

// Runs the tests with a QCoreApplication, which gives the event loop that the spies and waits need
// without a display. The .moc include after it is required because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRunStages)
#include "tst_runstages.moc"
