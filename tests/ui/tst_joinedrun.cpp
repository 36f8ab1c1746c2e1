/*
 * Runs the real window over scratch folders of camera segments and judges it by what a user would
 * see: its log, its status, the boxes it asks and the files it leaves. A test cuts recordings into
 * the card folder, damages or rearranges them, runs the folder, then compares the outcome, often
 * down to the last byte. Things that must happen in the middle of a run are done from hooks on the
 * window's trace, its boxes or its local event loops, so these have to be in place before
 * RUN_FOLDER. Some expectations split on whether the system can tell that a file has a writer. The
 * card is made afresh for each data row.
 */
#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/modalboxes.h"
#include "support/scratchcard.h"
#include "support/standintools.h"
#include "support/tracewatch.h"
#include "run/directoryrun.h"
#include "ui/mainwindow.h"

#include "folder/nativepath.h"
#include "join/writerprobe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <climits>
#include <functional>
#include <optional>

using namespace runfixture;

namespace {

// Compared as a whole string with what the box shows, so a change of wording in the window has to
// be made here as well. The run is passed as text because its leading zeros count: run "07" must
// be shown as 07.
QString cleanQuestion(int camera, const QString &run, int segments)
{
    // Chained arg() calls each fill the lowest marker still there, so the order camera, run,
    // segments has to follow %1, %2, %3.
    return QStringLiteral("Camera %1 run %2 joined successfully from %3 segments.\n\nDelete the original segment files?\n\n"
                          "They cannot be recovered afterwards, and they are the only copy if this folder came straight off the SD card.")
        .arg(camera).arg(run).arg(segments);
}

// For a run that was joined although its sequence has faults. The caller hands over the finished
// phrase, such as "1 duplicate segment(s)", which lands in %4.
QString problemQuestion(int camera, const QString &run, int segments, const QString &problems)
{
    return QStringLiteral("Camera %1 run %2 joined from %3 segments, but the sequence has %4.\n\n"
                          "The joined file does not match the recording, so playback will be mis-timed.\n\n"
                          "Deleting the originals will not lose any more of the recording - but it does remove your chance to redo this differently.\n\n"
                          "Delete the original segment files?")
        .arg(camera).arg(run).arg(segments).arg(problems);
}

// Asked instead when the last segment ends mid-packet, as one still being written does.
QString lastSegmentCutQuestion(int camera, const QString &run, int segments, const QString &problems,
                               const QString &lastSegment)
{
    // The last arg() takes both texts at once and fills %4 and %5 in a single pass, so nothing
    // inside the problems phrase can be mistaken for a marker.
    return QStringLiteral("Camera %1 run %2 joined from %3 segments, but the sequence has %4.\n\n"
                          "The joined file does not match the recording, so playback will be mis-timed.\n\n"
                          "The last segment, %5, ends part-way through a packet, as a file that is still being written does. "
                          "If it is still being copied or recorded, deleting the originals now loses whatever has not been joined yet.\n\n"
                          "Delete the original segment files?")
        .arg(camera).arg(run).arg(segments).arg(problems, lastSegment);
}

// Calls seen each time the window starts a local event loop while it joins and
// checks segments. With no question asked, only a wait for quiet runs one there.
class LocalLoopWatch
{
public:
    // Tells a local loop by QThread::loopLevel(), which rises when a QEventLoop is executed but
    // not for a plain processEvents(). The timer is also the context of the connections to the
    // run, so they end with this object; the window has to be made first so that it outlives the
    // watch.
    LocalLoopWatch(MainWindow &window, std::function<void()> seen)
    {
        // The level is sampled every 5 ms, and a loop that starts and ends between two samples
        // goes unnoticed.
        poll.setInterval(5);
        // The level at the start is the baseline, because the run may itself be inside an event
        // loop. If joining starts at level 1, a tick seen at level 2 is inside a local loop.
        QObject::connect(&window.run(), &DirectoryRun::splitFileProcessingStarted, &poll, [this] {
            outerLevel = QThread::currentThread()->loopLevel();
            poll.start();
        });
        // Sampling ends with the joining stage, so local loops of later stages are not counted.
        QObject::connect(&window.run(), &DirectoryRun::splitFileProcessingEnded, &poll, &QTimer::stop);
        QObject::connect(&poll, &QTimer::timeout, [this, seen] {
            const bool inLocalLoop = QThread::currentThread()->loopLevel() > outerLevel;
            // Counts entries into a loop, not ticks inside it: sampled levels of 1, 2, 2, 1, 2
            // over a baseline of 1 give a count of 2, and the callback runs twice.
            if (inLocalLoop && !wasInLocalLoop) {
                ++count;
                seen();
            }
            wasInLocalLoop = inLocalLoop;
        });
    }

    // How often a local loop was entered; read by a test after the run.
    int count = 0;

private:
    QTimer poll;
    // Loop level when joining began; a higher one means a local loop.
    int outerLevel = 0;
    // What the previous tick found, kept so that one long wait is reported once.
    bool wasInLocalLoop = false;
};

} // namespace

// Qt Test calls init() before and cleanup() after each data row, so a row can delete, move or
// damage its card without touching the next one. A method with a _data partner runs once for each
// row that partner adds.
class TestJoinedRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wholeCard_data();
    void wholeCard();
    void failedJoinIsNotConverted();
    void rerunFinishesACutRemoval();
    void linkedSegmentIsSaidToBeOne();
    void pathsBeyondTheLimitAreSaidToBe();
    void cardPulledDuringJoinCountsOnce();
    void segmentNumberTooLargeKeepsTheRun_data();
    void segmentNumberTooLargeKeepsTheRun();
    void earlierJoinIsReplacedOnlyByAllOfIt_data();
    void earlierJoinIsReplacedOnlyByAllOfIt();
    void growingSegmentIsKept_data();
    void growingSegmentIsKept();
    void recorderHoldingLastSegmentKeepsIt();
    void writerDuringRemoval_data();
    void writerDuringRemoval();
    void futureDatedSegmentsAreRemovedAtOnce();
    void folderMovedWhileAsked_data();
    void folderMovedWhileAsked();
    void namesThatDifferOnlyInCase_data();
    void namesThatDifferOnlyInCase();

private:
    // True where the system answers whether a file has a writer; false on a file
    // system without leases, where the window falls back to waiting for quiet.
    bool systemTellsOfWriters() const;
    // Cuts one continuous recording into the named segments.
    void makeRun(double seconds, const QStringList &segments);
    // Built from the place where the card was made. Once a test has moved the folder away, its
    // files have to be looked up under the new place instead.
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }
    // A program that holds file open and appends a packet of zeros after every interval of seconds.
    static void startAppender(QProcess &appender, const QString &file, const QString &every);

    // Optional so that init() can build a new one for each row and cleanup() can destroy it, while
    // the test object itself lives through all of them.
    std::optional<ScratchCard> scratch;
    QString card;
};

void TestJoinedRun::init()
{
    // emplace() destroys whatever was held before it builds the new card. A QVERIFY that fails
    // here makes Qt Test pass over the row, so no test body runs without a folder.
    scratch.emplace(QStringLiteral("SD card"));
    QVERIFY(scratch->isValid());
    card = scratch->card();
}

void TestJoinedRun::cleanup()
{
    // The windows, watches and answerers are locals of the test body, so they are already gone
    // when the folder goes.
    scratch.reset();
}

// Finds out by trial: it holds a file open for writing itself and asks whether that file has a
// writer. Anything but a plain Writer answer means the system does not tell. The tests use the
// result to skip rows or to choose the text they expect.
bool TestJoinedRun::systemTellsOfWriters() const
{
    // Made beside the card rather than in it, so that the probe file does not turn up in the
    // window's run or in the folder listings that are compared.
    const QString probe = scratch->path() + QStringLiteral("/held open");
    QFile held(probe);
    // QVERIFY leaves with a bare return, which a function that returns bool cannot use; qFatal
    // ends the whole program instead.
    if (!held.open(QIODevice::WriteOnly))
        qFatal("cannot write in the scratch folder");
    // The file has to be open still when the question is put; it closes when held goes out of
    // scope, after the answer is in.
    return WriterProbe::ask(nativePathOf(probe)) == WriterProbe::Answer::Writer;
}

// A QVERIFY that fails in here returns from this helper alone, so a caller has to look at
// QTest::currentTestFailed() before it goes on. The caller also owns the process and has to kill
// it after the run.
void TestJoinedRun::startAppender(QProcess &appender, const QString &file, const QString &every)
{
    // 188 bytes is one transport stream packet, so a segment that ended on a packet boundary still
    // does after each append.
    QVERIFY(startHoldingStandIn(appender, QStringLiteral("append-every %1 188 %2").arg(every, file)));
}

// The seconds are those of the whole recording, not of one segment: the three segments of run 12
// are made with 3.0, and the MP4 joined from them is expected to last 3.0 s. The names are taken
// in recording order, so a test that leaves a number out of the list makes a gap in the numbering,
// not in the picture.
void TestJoinedRun::makeRun(double seconds, const QStringList &segments)
{
    QStringList pieces;
    for (const QString &segment : segments)
        pieces << path(segment);
    QVERIFY(makeSplitRecording(pieces, seconds));
}

void TestJoinedRun::wholeCard_data()
{
    QTest::addColumn<bool>("fullyAutomatic");
    // Stored as a plain int and cast back to a StandardButton where the answers are queued.
    QTest::addColumn<int>("answer"); // to every removal question

    // The first two rows set every removal by the answer. The third tells the two kinds of run
    // apart: clean ones go without a question, while those with problems are still asked about and
    // kept by the No.
    QTest::newRow("asked, Yes") << false << int(QMessageBox::Yes);
    QTest::newRow("asked, No") << false << int(QMessageBox::No);
    QTest::newRow("fully automatic, problems answered No") << true << int(QMessageBox::No);
}

// Puts runs of six kinds on one card and compares all that comes of them at once: the questions in
// order, the complete log, the failure count and the list of files. The lambdas below restate the
// removal rule, so one body serves all three rows.
void TestJoinedRun::wholeCard()
{
    QFETCH(bool, fullyAutomatic);
    QFETCH(int, answer);

    // The plain case: segments 0 to 2 with nothing wrong, which must be joined, and removed
    // without a question in fully automatic mode.
    makeRun(3.0, {"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"});
    // A run with no bytes at all. Three files are made, yet the log is expected to speak of 5
    // segments, since 3 to 7 spans five numbers. The upper-case name must not make a run of its
    // own: the log counts 6 recordings on the card.
    for (const QString &empty : {"cam0_logger_14_3.ts", "CAM0_LOGGER_14_4.TS", "cam0_logger_14_7.ts"})
        QVERIFY(writeFile(path(empty), QByteArray()));
    // The unit reaped segments 0 and 1 of this run.
    makeRun(2.0, {"cam1_logger_5_2.ts", "cam1_logger_5_3.ts"});
    // Segment 1 is gone and the last one was cut inside a packet.
    makeRun(3.0, {"cam1_logger_9_0.ts", "cam1_logger_9_2.ts", "cam1_logger_9_3.ts"});
    // A single byte after the last whole packet is enough to make the segment count as truncated.
    QVERIFY(writeFile(path("cam1_logger_9_3.ts"), readFile(path("cam1_logger_9_3.ts")) + "X"));
    // Runs "07" and "7" stay apart because the text of the run is what counts; they end up in
    // cam2_07 and cam2_7.
    makeRun(1.0, {"cam2_logger_07_0.ts"});
    // Two names for one segment number; the same bytes, so either joining order gives one result.
    makeRun(1.0, {"cam2_logger_7_5.ts"});
    QVERIFY(QFile::copy(path("cam2_logger_7_5.ts"), path("cam2_logger_7_05.ts")));
    QVERIFY(writeFile(path("notes.txt"), "not a recording"));

    // Taken once the card is complete and before the window sees it. The list of files expected at
    // the end is worked out from it.
    const QStringList before = QDir(card).entryList(QDir::Files);
    MainWindow window;
    window.show();
    if (fullyAutomatic)
        child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    ModalBoxAnswerer answerer;
    // Five answers cover the most a row can need, one for each run that gets joined; run 14 has
    // nothing to join and asks nothing. In fully automatic mode only two of them are used.
    for (int question = 0; question < 5; ++question)
        answerer.answerNext(QMessageBox::StandardButton(answer));
    RUN_FOLDER(window, card);

    QList<QString> expectedQuestions;
    if (!fullyAutomatic)
        expectedQuestions << cleanQuestion(0, "12", 3) << cleanQuestion(1, "5", 2);
    // Expected in every row: fully automatic mode does not spare the user this question, because
    // the run has problems. Of segments 0, 2 and 3, number 1 is missing and number 3 is cut.
    expectedQuestions << lastSegmentCutQuestion(1, "9", 3, "1 segment(s) missing and 1 truncated segment(s)",
                                                "cam1_logger_9_3.ts");
    if (!fullyAutomatic)
        expectedQuestions << cleanQuestion(2, "07", 1);
    expectedQuestions << problemQuestion(2, "7", 2, "1 duplicate segment(s)");
    QStringList questions;
    for (const auto &box : qAsConst(answerer.seen)) {
        QCOMPARE(box.title, QStringLiteral("Remove Original Segments"));
        // No has to be the default, so that a hasty press of Return cannot delete the only copy of
        // a recording.
        QCOMPARE(box.defaultButton, QMessageBox::No);
        questions << box.text;
    }
    QCOMPARE(questions, expectedQuestions);

    // What the log must say about one run's segments: a line for each one removed, or a single
    // line that they are kept. A Yes removes any run asked about; fully automatic mode removes a
    // clean one whatever the queued answer is.
    const auto removal = [&](bool clean, const QStringList &segments) {
        const bool removed = answer == QMessageBox::Yes || (fullyAutomatic && clean);
        if (!removed)
            return QStringLiteral("Keeping original segments\n");
        QString lines;
        for (const QString &segment : segments)
            lines += QStringLiteral("Removing ") + segment + QLatin1Char('\n');
        return lines;
    };
    const auto adding = [](const QStringList &segments) {
        QString lines;
        for (const QString &segment : segments)
            lines += QStringLiteral("Adding ") + segment + QStringLiteral(" to output stream\n");
        return lines;
    };
    const auto completed = [&](const QString &joined) {
        return QStringLiteral("Completed concatenation: ") + shown(path(joined)) + QLatin1Char('\n');
    };
    const QString hyphens(70, QLatin1Char('-'));
    // Ticking the box writes its own line before the run starts, which is why it stands ahead of
    // the row of hyphens.
    const QString switchLine = fullyAutomatic
        ? QStringLiteral("Fully automatic mode enabled - existing files will be overwritten automatically\n")
        : QString();
    // The complete log for one order of the two files that share number 5; all else in it is
    // fixed. All joining comes before any conversion, and run 14 has no line among the conversions
    // since it gave no joined file.
    const auto expectedLog = [&](const QStringList &duplicateOrder) {
        return switchLine + hyphens + QStringLiteral("\nProcessing directory: ") + shown(card) + QStringLiteral("\n"
            "\n*** Concatenating split camera files ***\n"
            "Found 6 camera recording(s) to join\n"
            "\nProcessing camera 0, run 12 (3 segments)\n")
            + adding({"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"})
            + completed("cam0_12.ts")
            + removal(true, {"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"})
            + QStringLiteral("\nProcessing camera 0, run 14 (0 segments)\n"
                             "  earliest segment present is 3; earlier ones were reaped on the unit\n"
                             "ERROR: camera 0 run 14 has no video at all - all 5 segment(s) are empty. Nothing to convert for this run.\n"
                             "\nProcessing camera 1, run 5 (2 segments)\n"
                             "  earliest segment present is 2; earlier ones were reaped on the unit\n")
            + adding({"cam1_logger_5_2.ts", "cam1_logger_5_3.ts"}) + completed("cam1_5.ts")
            + removal(true, {"cam1_logger_5_2.ts", "cam1_logger_5_3.ts"})
            + QStringLiteral("\nProcessing camera 1, run 9 (3 segments)\n")
            + adding({"cam1_logger_9_0.ts", "cam1_logger_9_2.ts", "cam1_logger_9_3.ts"}) + completed("cam1_9.ts")
            + QStringLiteral("WARNING: camera 1 run 9 has 1 segment(s) missing and 1 truncated segment(s). The joined file does not match the recording, so playback will be mis-timed in Pelliam Viewer.\n")
            + removal(false, {"cam1_logger_9_0.ts", "cam1_logger_9_2.ts", "cam1_logger_9_3.ts"})
            + QStringLiteral("\nProcessing camera 2, run 07 (1 segments)\n")
            + adding({"cam2_logger_07_0.ts"}) + completed("cam2_07.ts")
            + removal(true, {"cam2_logger_07_0.ts"})
            + QStringLiteral("\nProcessing camera 2, run 7 (2 segments)\n"
                             "  earliest segment present is 5; earlier ones were reaped on the unit\n")
            + adding(duplicateOrder) + completed("cam2_7.ts")
            + QStringLiteral("WARNING: camera 2 run 7 has 1 duplicate segment(s). The joined file does not match the recording, so playback will be mis-timed in Pelliam Viewer.\n")
            + removal(false, duplicateOrder)
            + QStringLiteral("\n*** Converting ts files to mp4 ***\n"
                             "Converting cam0_12.ts to mp4\n"
                             "Converting cam1_5.ts to mp4\n"
                             "Converting cam1_9.ts to mp4\n"
                             "Converting cam2_07.ts to mp4\n"
                             "Converting cam2_7.ts to mp4\n"
                             "\nProcessing completed with errors\n");
    };
    const QString log = logOf(window);
    const QString oneOrder = expectedLog({"cam2_logger_7_5.ts", "cam2_logger_7_05.ts"});
    const QString otherOrder = expectedLog({"cam2_logger_7_05.ts", "cam2_logger_7_5.ts"});
    // Which of the two names for segment 5 comes first is left open, so either log passes. When
    // neither fits, QCOMPARE shows the difference from the first.
    if (log != otherOrder)
        QCOMPARE(log, oneOrder);
    // One failure each for run 14 without video, run 9 with its gap and cut, and run 7 with its
    // duplicate. The count is the same in every row, so keeping or deleting the segments does not
    // change it.
    QCOMPARE(statusOf(window), QStringLiteral("3 Failures!"));

    // Only a Yes (or Fully Automatic on a clean run) removes, and only that run's non-empty segments.
    QStringList expectedFiles = before;
    // Applies the same rule as the removal lambda, but to the file list. It walks the untouched
    // list in before while it takes names out of expectedFiles. The underscores in the prefix
    // matter: "cam2_logger_7_" does not match cam2_logger_07_0.ts.
    const auto forget = [&](bool clean, const QString &prefix) {
        if (answer == QMessageBox::Yes || (fullyAutomatic && clean)) {
            for (const QString &name : before.filter(prefix))
                expectedFiles.removeOne(name);
        }
    };
    // The flags have to agree with those given to removal() above. Run 14 is left out on purpose:
    // its empty files stay on the card in every row, as does notes.txt.
    forget(true, QStringLiteral("cam0_logger_12_"));
    forget(true, QStringLiteral("cam1_logger_5_"));
    forget(false, QStringLiteral("cam1_logger_9_"));
    forget(true, QStringLiteral("cam2_logger_07_"));
    forget(false, QStringLiteral("cam2_logger_7_"));
    for (const QString &joined : {"cam0_12", "cam1_5", "cam1_9", "cam2_07", "cam2_7"})
        expectedFiles << joined + QStringLiteral(".ts") << joined + QStringLiteral(".mp4");
    QStringList files = QDir(card).entryList(QDir::Files);
    // One name on the card is in upper case, and both lists have to place it alike whatever order
    // the folder listing used.
    files.sort(Qt::CaseInsensitive);
    expectedFiles.sort(Qt::CaseInsensitive);
    QCOMPARE(files, expectedFiles);

    // Each MP4 plays for as long as the segments it was joined from.
    const QList<QPair<QString, double>> durations{{"cam0_12", 3.0}, {"cam1_5", 2.0}, {"cam2_07", 1.0}};
    // Only the clean runs are measured. The length of a join with a gap or a duplicate does not
    // match its recording.
    for (const auto &expected : durations) {
        const double seconds = probeMedia(path(expected.first + QStringLiteral(".mp4"))).seconds;
        QVERIFY2(qAbs(seconds - expected.second) < 0.15,
                 qPrintable(QStringLiteral("%1: %2 s").arg(expected.first).arg(seconds)));
    }
}

// Breaks a join half-way while an older joined file of the same name exists. The old file must
// survive, and it must not be converted as though it were the result of this run.
void TestJoinedRun::failedJoinIsNotConverted()
{
    makeRun(2.0, {"cam0_logger_12_0.ts", "cam0_logger_12_1.ts"});
    // Joined on an earlier pass, when only the first segment had been copied.
    QVERIFY(QFile::copy(path("cam0_logger_12_0.ts"), path("cam0_12.ts")));

    MainWindow window;
    window.show();
    // One answer is enough: the older cam0_12.ts brings up the overwrite question, and the join
    // then fails before any removal could be asked about.
    ModalBoxAnswerer answerer({QMessageBox::Yes});
    // The segment disappears after the folder was grouped, while the overwrite question is up.
    answerer.beforeAnswer = [this](QMessageBox *) { QFile::remove(path("cam0_logger_12_1.ts")); };
    RUN_FOLDER(window, card);

    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.first().title, QStringLiteral("Overwrite Permission"));
    const QString log = logOf(window);
    QVERIFY2(log.contains(QStringLiteral("Adding cam0_logger_12_0.ts to output stream\n"
                                         "Failed to concatenate ") + shown(path("cam0_12.ts"))
                          + QStringLiteral(" - missing segment cam0_logger_12_1.ts\n")), qPrintable(log));
    // cam0_12.ts still exists, so a conversion stage that looked only at the folder would turn the
    // old, shorter join into an MP4.
    QVERIFY(!log.contains(QStringLiteral("Converting cam0_12.ts")));
    QVERIFY2(log.contains(QStringLiteral("Not converting cam0_12.ts - its concatenation failed\n")), qPrintable(log));
    QCOMPARE(window.run().runState.failedJoins, QStringList{QStringLiteral("cam0_12.ts")});
    // The failed join and the conversion left out because of it count as one failure, not two.
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    QVERIFY(QFile::exists(path("cam0_logger_12_0.ts")));
    // The earlier join is kept as it was: nothing replaced it.
    QCOMPARE(readFile(path("cam0_12.ts")), readFile(path("cam0_logger_12_0.ts")));
    QCOMPARE(partialsIn(card), QStringList());
}

// Closed while the segments of a whole join were being removed, a run leaves the
// later ones; the next run removes them, after the usual checks, and converts the join.
void TestJoinedRun::rerunFinishesACutRemoval()
{
    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts",
                               "cam0_logger_12_3.ts"};
    makeRun(3.0, segments);
    // The bytes of all four segments are gathered before two are deleted. Writing them as
    // cam0_12.ts and then removing segments 0 and 1 leaves the folder as a run stopped half-way
    // through its removals would.
    QByteArray joined;
    for (const QString &segment : segments)
        joined += readFile(path(segment));
    QVERIFY(writeFile(path("cam0_12.ts"), joined));
    QVERIFY(QFile::remove(path(segments.at(0))));
    QVERIFY(QFile::remove(path(segments.at(1))));

    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    // No "Adding" line may come between these lines: the two segments left are recognised inside
    // the joined file and removed without being joined again.
    QVERIFY2(log.contains(QStringLiteral("\nProcessing camera 0, run 12 (2 segments)\n"
                                         "  cam0_12.ts already holds these segments: an earlier run joined them and was "
                                         "stopped while it removed them\n"
                                         "Removing cam0_logger_12_2.ts\nRemoving cam0_logger_12_3.ts\n")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Converting cam0_12.ts to mp4\n")), qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QCOMPARE(QDir(card).entryList(QDir::Files), (QStringList{"cam0_12.mp4", "cam0_12.ts"}));
    // Joining again from segments 2 and 3 alone would have replaced the whole recording with its
    // second half.
    QCOMPARE(readFile(path("cam0_12.ts")), joined);
    // The MP4 holds as many video packets as the joined file, so it was made from the whole join
    // and not just from the segments that were left.
    QCOMPARE(videoPacketCount(path("cam0_12.mp4")), videoPacketCount(path("cam0_12.ts")));
}

// A segment that is a link holds no recording of its own: it is kept, and said to be a link.
void TestJoinedRun::linkedSegmentIsSaidToBeOne()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a .lnk shortcut on Windows, which no program reads as the file");
#endif
    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"};
    makeRun(2.0, segments);
    const QString elsewhere = scratch->path() + QStringLiteral("/elsewhere.ts");
    // The real bytes of the middle segment move out of the card and a link takes their place. The
    // join can still read all three, so the difference shows only when the segments are removed.
    QVERIFY(QFile::rename(path(segments.at(1)), elsewhere));
    QVERIFY(QFile::link(elsewhere, path(segments.at(1))));

    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    // Removal goes in order and stops at the link: segment 0 is gone, the link is named, and
    // nothing after it is touched.
    QVERIFY2(log.contains(QStringLiteral("Removing cam0_logger_12_0.ts\nWARNING: cam0_logger_12_1.ts is a link to ")
                          + QDir::toNativeSeparators(elsewhere)
                          + QStringLiteral(", not a file of its own, so it is not removed. It and the segments after it "
                                           "of camera 0 run 12 are kept")),
             qPrintable(log));
    QVERIFY(QFileInfo(path(segments.at(1))).isSymLink());
    QVERIFY(QFile::exists(elsewhere));
    // An ordinary file that could have been removed, but it comes after the link and so is kept
    // with it.
    QVERIFY(QFile::exists(path(segments.at(2))));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
}

// Files whose paths are longer than the system opens cannot be read by any
// program: the log says so, rather than that they are missing or empty, and
// keeps them all.
void TestJoinedRun::pathsBeyondTheLimitAreSaidToBe()
{
#ifdef Q_OS_WIN
    QSKIP("a path as long as this shows is opened on Windows");
#endif
    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts"};
    makeRun(2.0, segments);
    QVERIFY(makeTransportStream(path("cam1_7.ts"), 1.0));
    QVERIFY(writeFile(path("audio1.raw"), QByteArray(3200, '\1')));
    const QStringList names = segments + QStringList{"cam1_7.ts", "audio1.raw"};
    // The folder itself can be opened, but no path of a name as long as cam1_7.ts in it.
    QString deep = card;
    // PATH_MAX counts the closing null; on Linux it is 4096, so a path may have 4095 bytes. The
    // folder's path then has 4088 and can be opened, while a slash and the 9 characters of
    // cam1_7.ts make 4098, which is too long. The other names are longer still.
    const int length = PATH_MAX - 8;
    // The path grows by folders of at most 200 characters, since a single name has a limit of its
    // own, commonly 255. The 1 taken off is for the slash, so the last folder ends at the wanted
    // length.
    while (deep.size() < length)
        deep += QLatin1Char('/') + QString(qMin(200, length - deep.size() - 1), QLatin1Char('d'));
    QVERIFY(QDir().mkpath(deep));
    // Only paths relative to the folder reach files in it.
    const QString before = QDir::currentPath();
    // Makes the deep folder the current one, runs the action on each name and goes back. The
    // system then gets just the short name, which it accepts, while path(name) is absolute and
    // still means the file on the card.
    const auto inDeepFolder = [&](const std::function<bool(const QString &)> &action) {
        QVERIFY(QDir::setCurrent(deep));
        for (const QString &name : names)
            QVERIFY2(action(name), qPrintable(name));
        QVERIFY(QDir::setCurrent(before));
    };
    // The files are made on the card first and moved afterwards, because no program could write
    // them under their full path.
    inDeepFolder([&](const QString &name) { return QFile::rename(path(name), name); });
    // Runs when the test ends, also after a failed check, and while the scratch folder still
    // exists. It is set up before the window, so the window is gone by the time the files are
    // deleted.
    const auto removeThem = qScopeGuard([&] { inDeepFolder([](const QString &name) { return QFile::remove(name); }); });

    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    RUN_FOLDER(window, deep);
    const QString log = logOf(window);

    // The figure shown leaves out the closing null: 4095 where PATH_MAX is 4096.
    const QString limit = QString::number(PATH_MAX - 1) + QStringLiteral(" bytes this system can open - ");
    for (const QString &warning : {
             QStringLiteral("WARNING: camera 0 run 12 was not joined: 2 of its segments, cam0_logger_12_0.ts the "
                            "first, cannot be read, as their paths are longer than the ")
                 + limit + QStringLiteral("nothing of that run was joined or deleted; move the folder to a shorter "
                                          "path and run again\n"),
             QStringLiteral("WARNING: cam1_7.ts cannot be read, as its path is longer than the ") + limit
                 + QStringLiteral("it is left as it is; move the folder to a shorter path and run again\n"),
             QStringLiteral("WARNING: audio1.raw cannot be read, as its path is longer than the ") + limit
                 + QStringLiteral("it is left as it is; move the folder to a shorter path and run again\n")})
        QVERIFY2(log.contains(warning), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("empty")) && !log.contains(QStringLiteral("missing"))
                 && !log.contains(QStringLiteral("Converting")),
             qPrintable(log));
    // The two segments of run 12 share one warning, and cam1_7.ts and audio1.raw have one each.
    QCOMPARE(statusOf(window), QStringLiteral("3 Failures!"));
    QCOMPARE(QDir(deep).entryList(QDir::Files, QDir::Name), (QStringList{"audio1.raw", "cam0_logger_12_0.ts",
                                                                        "cam0_logger_12_1.ts", "cam1_7.ts"}));
}

// A card pulled during a join is one failure, told by its cause, not a segment that went missing.
void TestJoinedRun::cardPulledDuringJoinCountsOnce()
{
#ifdef Q_OS_WIN
    QSKIP("Windows refuses to move a folder that a run holds");
#endif
    // Big enough that the join is still under way when its first line is shown.
    const QByteArray segment(2 * 1024 * 1024 / 188 * 188, 'G');
    // The size is rounded down to whole packets: 2097152 / 188 gives 11155, and 11155 packets are
    // 2097140 bytes. Three hundred of those come to about 629 MB. Every byte is 'G', the sync byte
    // that starts a transport packet.
    for (int i = 0; i < 300; ++i)
        QVERIFY(writeFile(path(QStringLiteral("cam0_logger_9_%1.ts").arg(i)), segment));
    const QString moved = scratch->path() + QStringLiteral("/moved card");

    MainWindow window;
    window.show();
    auto *const view = child<QTextBrowser>(window, "logBrowser");
    bool pulled = false;
    // The log itself is the clock: the folder is moved as soon as the first "Adding" line shows.
    // The flag keeps later changes of the text from moving it again.
    connect(view, &QTextBrowser::textChanged, this, [&] {
        if (!pulled && view->toPlainText().contains(QStringLiteral("Adding cam0_logger_9_0.ts")))
            pulled = QDir().rename(card, moved);
    });
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    QVERIFY(pulled);
    // Both lines come from one cause, the lost folder, and the status below counts them as one
    // failure.
    QVERIFY2(log.contains(QStringLiteral("Failed to concatenate ") + shown(path("cam0_9.ts"))
                          + QStringLiteral(" - its folder went away while it was joined (card pulled out or "
                                           "folder moved?)\nERROR: the folder ")
                          + shown(card) + QStringLiteral(" cannot be read any more")),
             qPrintable(log));
    // With the folder gone a segment cannot be found either, but blaming that segment would send
    // the user looking in the wrong place.
    QVERIFY(!log.contains(QStringLiteral("missing segment")));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    // Looked for under the new name, as the old path no longer exists.
    QCOMPARE(partialsIn(moved), QStringList());
}

void TestJoinedRun::segmentNumberTooLargeKeepsTheRun_data()
{
    // Held as text, since it goes into a file name and neither number fits in 32 bits. The first
    // is above 4294967295; the second, with 20 digits, is above 18446744073709551615 as well.
    QTest::addColumn<QString>("number");

    QTest::newRow("past 32 bits") << "99999999999";
    QTest::newRow("past 64 bits") << "99999999999999999999";
}

// Read as 0, such a segment would be joined first, the run called clean and its
// segments deleted: the recording out of order, and its only copy gone.
void TestJoinedRun::segmentNumberTooLargeKeepsTheRun()
{
    QFETCH(QString, number);
    // Numbering starts at 1 so that 0 is free. A stray number misread as 0 would then complete a
    // faultless 0 to 6, with no gap or duplicate to give it away.
    QStringList segments;
    for (int i = 1; i <= 6; ++i)
        segments << QStringLiteral("cam0_logger_12_%1.ts").arg(i);
    const QString stray = QStringLiteral("cam0_logger_12_") + number + QStringLiteral(".ts");
    // The stray name comes last in the list, so it holds the end of the recording.
    makeRun(2.0, segments + QStringList{stray});
    QMap<QString, QByteArray> before;
    for (const QString &name : QDir(card).entryList(QDir::Files))
        before.insert(name, readFile(path(name)));

    MainWindow window;
    window.show();
    // In this mode a run judged clean loses its segments without a question, so nothing but the
    // check on the number protects them here.
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    // Six segments are counted out of seven files: the stray one is named in the warning but does
    // not belong to the ordered run.
    QVERIFY2(log.contains(QStringLiteral("\nProcessing camera 0, run 12 (6 segments)\n"
                                         "  earliest segment present is 1; earlier ones were reaped on the unit\n"
                                         "WARNING: camera 0 run 12 has segments numbered too high to put in order (")
                          + stray + QStringLiteral(") - nothing of that run was joined or deleted\n")),
             qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    // The same names as before and no others: no segment was deleted, and neither a joined file
    // nor an MP4 was made.
    QCOMPARE(QDir(card).entryList(QDir::Files), QStringList(before.keys()));
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        QCOMPARE(readFile(path(file.key())), file.value());
}

void TestJoinedRun::earlierJoinIsReplacedOnlyByAllOfIt_data()
{
    QTest::addColumn<bool>("fullyAutomatic");
    QTest::addColumn<QString>("secondCopy"); // what is in the folder on the second pass
    QTest::addColumn<QStringList>("boxes");  // titles of the second pass's boxes, each answered Yes
    QTest::addColumn<int>("joinedFrom");     // the joined file is then segments 0 to this one, less one

    // After the first pass cam0_12.ts holds segments 0 to 3, and only segment 4 is new. Joining it
    // alone would replace four segments with one, so no box may come up and the joined file must
    // still be made of four.
    QTest::newRow("fully automatic, a later segment")
        << true << "a later segment" << QStringList() << 4;
    QTest::newRow("asked, a later segment") << false << "a later segment" << QStringList() << 4;
    QTest::newRow("fully automatic, the whole card copied again")
        << true << "the whole card" << QStringList() << 5;
    // Three boxes in the order of the work: replace the joined file, remove the segments, replace
    // the MP4. The same four segments are joined again, so the content stays at four.
    QTest::newRow("asked, the same segments kept and run again")
        << false << "the same segments"
        << QStringList{"Overwrite Permission", "Remove Original Segments", "Overwrite Permission"} << 4;
}

// Segments 0 to 3 are joined, converted and, but for the last row, removed; then
// the folder is run again with what the second copy brought. A joined file whose
// segments are gone is the only copy of them: only a join of all of it replaces it.
void TestJoinedRun::earlierJoinIsReplacedOnlyByAllOfIt()
{
    QFETCH(bool, fullyAutomatic);
    QFETCH(QString, secondCopy);
    QFETCH(QStringList, boxes);
    QFETCH(int, joinedFrom);

    QStringList segments;
    for (int i = 0; i < 5; ++i)
        segments << QStringLiteral("cam0_logger_12_%1.ts").arg(i);
    makeRun(5.0, segments);
    // Held in memory because the first pass deletes the files in most rows, and the second copy is
    // written from here.
    QList<QByteArray> originals;
    for (const QString &segment : segments)
        originals << readFile(path(segment));
    // Still being recorded, or not yet copied, on the first pass.
    QVERIFY(QFile::remove(path(segments.last())));

    // One window does both passes, so its log runs on from the first into the second.
    MainWindow window;
    window.show();
    if (fullyAutomatic)
        child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    // Only the last row answers No to the first removal, which leaves segments 0 to 3 in place for
    // the second pass.
    const bool keepSegments = secondCopy == QLatin1String("the same segments");
    {
        // Gone before the second pass, whose boxes it would otherwise answer too.
        ModalBoxAnswerer firstAnswers({keepSegments ? QMessageBox::No : QMessageBox::Yes});
        RUN_FOLDER(window, card);
    }
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    const QByteArray joined = readFile(path("cam0_12.ts"));
    const QByteArray converted = readFile(path("cam0_12.mp4"));
    QCOMPARE(joined, originals.at(0) + originals.at(1) + originals.at(2) + originals.at(3));
    QVERIFY(!converted.isEmpty());
    QCOMPARE(QFile::exists(path(segments.first())), keepSegments);

    if (secondCopy == QLatin1String("a later segment"))
        QVERIFY(writeFile(path(segments.last()), originals.last()));
    if (secondCopy == QLatin1String("the whole card")) {
        for (int i = 0; i < segments.size(); ++i)
            QVERIFY(writeFile(path(segments.at(i)), originals.at(i)));
    }
    // Three answers are the most a row uses. The titles are compared afterwards, so a box that
    // should not have come up makes the row fail even though it got an answer.
    ModalBoxAnswerer secondAnswers;
    for (int box = 0; box < 3; ++box)
        secondAnswers.answerNext(QMessageBox::Yes);
    // Marks where the second pass begins, so that lines from the first, such as its removals, are
    // not judged again.
    const int logBefore = logOf(window).size();
    RUN_FOLDER(window, card);

    const QString log = logOf(window).mid(logBefore);
    QStringList titles;
    for (const auto &box : qAsConst(secondAnswers.seen))
        titles << box.title;
    QCOMPARE(titles, boxes);
    // Segments 0 up to but not including joinedFrom. With 4 that is the first pass's file
    // unchanged; with 5 the join has taken in the later segment.
    QByteArray expected;
    for (int i = 0; i < joinedFrom; ++i)
        expected += originals.at(i);
    QCOMPARE(readFile(path("cam0_12.ts")), expected);
    QVERIFY(QFile::exists(path("cam0_12.mp4")));
    // In these rows the folder held all that the earlier join was made of, so it was rightly
    // replaced and the segments were removed. The checks after this block are for the refused
    // join.
    if (secondCopy != QLatin1String("a later segment")) {
        QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
        QVERIFY(!QFile::exists(path(segments.first())));
        return;
    }
    // Nothing of the earlier join or its MP4 is touched, and the new segment stays.
    QVERIFY2(log.contains(QStringLiteral("\nProcessing camera 0, run 12 (1 segments)\n"
                                         "  earliest segment present is 4; earlier ones were reaped on the unit\n"
                                         "ERROR: cam0_12.ts holds video that the segments of camera 0 run 12 here "
                                         "(cam0_logger_12_4.ts) do not - they were not joined, so that it and its MP4 are kept. "
                                         "Move cam0_12.ts and its MP4 elsewhere and run again to join them on their own.\n")),
             qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("Removing")), qPrintable(log));
    QCOMPARE(readFile(path("cam0_12.mp4")), converted);
    QCOMPARE(readFile(path(segments.last())), originals.last());
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
}

// Each row fixes when the last segment grows, which question comes first and how many failures are
// counted. The expected count is left empty for the writer rows, where the moment at which the
// growth is noticed is a matter of timing.
void TestJoinedRun::growingSegmentIsKept_data()
{
    QTest::addColumn<bool>("fullyAutomatic");
    QTest::addColumn<bool>("cutMidPacket");  // the last segment, before the run
    QTest::addColumn<QString>("growth");     // when the last segment is written to
    QTest::addColumn<QString>("question");   // "" none, "clean" or "cut", when certain
    QTest::addColumn<QString>("status");     // empty: any count of failures

    // Growth between the join and the check costs one failure, the changed segment.
    QTest::newRow("fully automatic, written to after the join")
        << true << false << "after the join" << "" << "1 Failures!";
    // Only where the system cannot tell of writers does the window wait for quiet.
    QTest::newRow("fully automatic, written to during the quiet wait")
        << true << false << "while waiting" << "" << "1 Failures!";
    QTest::newRow("Yes, written to while asked") << false << false << "while asked" << "clean" << "1 Failures!";
    // Two failures: the segment cut before the run, and its growth afterwards.
    QTest::newRow("Yes, cut mid-packet and written to while asked")
        << false << true << "while asked" << "cut" << "2 Failures!";
    // As a copy into the folder does: the join may itself catch it, or the check after.
    QTest::newRow("fully automatic, a writer appends throughout") << true << false << "writer" << "" << "";
    QTest::newRow("Yes, a writer appends throughout") << false << false << "writer" << "" << "";
}

// Bytes are appended to the last segment at one moment of the run, or all through
// it by a writer that keeps the file open, as a copy that is still going on does.
void TestJoinedRun::growingSegmentIsKept()
{
    QFETCH(bool, fullyAutomatic);
    QFETCH(bool, cutMidPacket);
    QFETCH(QString, growth);
    QFETCH(QString, question);
    QFETCH(QString, status);
    if (growth == QLatin1String("while waiting") && systemTellsOfWriters())
        QSKIP("the system tells of writers here, so the window has no quiet wait");

    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"};
    makeRun(3.0, segments);
    const QString last = path(segments.last());
    // Half a packet of 188 bytes, so the segment no longer ends on a packet boundary.
    if (cutMidPacket)
        QVERIFY(writeFile(last, readFile(last) + QByteArray(94, 'X')));
    QMap<QString, QByteArray> before;
    for (const QString &segment : segments)
        before[segment] = readFile(path(segment));
    // The size the window must report as joined, including the half packet where there is one.
    const qint64 joinedSize = before.value(segments.last()).size();

    // Opened for each write and closed again, so only the file's own change tells.
    const auto appendPacket = [&last] {
        // Opened for appending, so what is already in the segment stays and the file grows by
        // exactly 188 bytes.
        QFile growing(last);
        QVERIFY(growing.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(growing.write(QByteArray(188, 'G')), qint64(188));
    };
    QProcess writer;
    if (growth == QLatin1String("writer")) {
        startAppender(writer, last, QStringLiteral("0.05"));
        // A failed start is recorded as a failed test but returns only from the helper, so the row
        // has to be left here.
        if (QTest::currentTestFailed())
            return;
    }

    MainWindow window;
    window.show();
    if (fullyAutomatic)
        child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    // Between the join and the check of the segments: the window's trace marks that moment.
    const TraceWatch joined([&](const QString &line) {
        // This text has to match the window's trace. If the trace were reworded, nothing would be
        // appended, the segments would be removed and the row would fail.
        if (growth == QLatin1String("after the join") && line.contains(QStringLiteral("considering source removal")))
            appendPacket();
    });
    LocalLoopWatch quietWaits(window, [&] {
        // A question box runs a local loop too, so the watch also fires for one; the test on
        // growth keeps that from adding a second packet in other rows.
        if (growth == QLatin1String("while waiting"))
            appendPacket();
    });
    ModalBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Yes});
    // The packet arrives after the question was put and before the Yes is given. A check made only
    // before asking would miss it, so the Yes alone must not lead to deletion.
    if (growth == QLatin1String("while asked"))
        answerer.beforeAnswer = [&](QMessageBox *) { appendPacket(); };
    RUN_FOLDER(window, card);
    // The writer is stopped before the files are read, so that they no longer change under the
    // checks.
    writer.kill();
    writer.waitForFinished();

    const QString log = logOf(window);
    QVERIFY2(!log.contains(QStringLiteral("Removing cam0_logger")), qPrintable(log));
    for (const QString &segment : segments) {
        const QByteArray now = readFile(path(segment));
        // A segment may have grown but must still begin with what it held before the run.
        QVERIFY2(now.startsWith(before.value(segment)), qPrintable(segment));
    }
    if (status.isEmpty())
        QVERIFY(statusOf(window).endsWith(QStringLiteral(" Failures!")));
    else
        QCOMPARE(statusOf(window), status);

    if (growth == QLatin1String("writer")) {
        // Where the system tells of writers, the line says the segment is still being written.
        const QString warning = systemTellsOfWriters()
            ? QStringLiteral("is still being written. Every segment of camera 0 run 12 is kept")
            : QStringLiteral("WARNING: cam0_logger_12_2.ts changed after it was joined (");
        // The writer may already upset the join itself, or be noticed only by the check
        // afterwards. Either line is right, as long as no segment was removed.
        QVERIFY2(log.contains(warning) || log.contains(QStringLiteral("Failed to concatenate ")), qPrintable(log));
        return;
    }
    // The sizes differ by one packet, so the hook must have written exactly once. With a segment
    // of 18800 bytes the line would read 18800 then, 18988 now.
    QVERIFY2(log.contains(QStringLiteral("WARNING: cam0_logger_12_2.ts changed after it was joined (%1 bytes then, %2 bytes now). "
                                         "Every segment of camera 0 run 12 is kept, and the joined file may lack what was written since "
                                         "- run again once the copy or recording has finished.\nKeeping original segments\n")
                              .arg(joinedSize).arg(joinedSize + 188)), qPrintable(log));
    QCOMPARE(answerer.seen.size(), question.isEmpty() ? 0 : 1);
    if (question == QLatin1String("clean"))
        QCOMPARE(answerer.seen.first().text, cleanQuestion(0, "12", 3));
    else if (question == QLatin1String("cut"))
        QCOMPARE(answerer.seen.first().text, lastSegmentCutQuestion(0, "12", 3, "1 truncated segment(s)", segments.last()));
}

// A recorder keeps its last segment open and writes only every few seconds, longer
// than any wait for quiet: the segment must stay, and every byte written into it.
void TestJoinedRun::recorderHoldingLastSegmentKeepsIt()
{
    if (!systemTellsOfWriters())
        QSKIP("this file system does not tell of writers; the window can only wait for quiet");
    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"};
    makeRun(3.0, segments);
    const QString last = path(segments.last());
    // Read before the recorder starts, so that whatever comes later can be told from it.
    const QByteArray joined = readFile(last);

    QProcess recorder;
    // With 3 s between writes the segment may look finished for the whole run; only the open file
    // gives the recorder away.
    startAppender(recorder, last, QStringLiteral("3"));
    if (QTest::currentTestFailed())
        return;

    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    ModalBoxAnswerer answerer;
    RUN_FOLDER(window, card);
    recorder.kill();
    recorder.waitForFinished();

    const QString log = logOf(window);
    QVERIFY2(!log.contains(QStringLiteral("Removing ")), qPrintable(log));
    // The part about changed bytes is optional, since it depends on whether one of the writes fell
    // between the join and the check. That the segment is still being written has to be said
    // either way.
    QVERIFY2(log.contains(QRegularExpression(QStringLiteral(
                 "\nWARNING: cam0_logger_12_2\\.ts (changed after it was joined \\(\\d+ bytes then, \\d+ bytes now\\) and )?"
                 "is still being written\\. Every segment of camera 0 run 12 is kept, and the joined file may lack "
                 "what was written since - run again once the copy or recording has finished\\.\nKeeping original segments\n"))),
             qPrintable(log));
    QCOMPARE(answerer.seen.size(), 0);
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    for (const QString &segment : segments)
        QVERIFY2(QFile::exists(path(segment)), qPrintable(segment));
    const QByteArray now = readFile(last);
    QVERIFY(now.startsWith(joined));
    // After the old bytes come only the zeros that the recorder appends: nothing was cut off,
    // overwritten or mixed in.
    QCOMPARE(now.mid(joined.size()), QByteArray(now.size() - joined.size(), '\0'));
}

void TestJoinedRun::writerDuringRemoval_data()
{
    QTest::addColumn<bool>("fullyAutomatic"); // else the removal is answered Yes
    QTest::addColumn<QString>("writer");      // "appends" a packet, or "opens" the segment to write later
    QTest::addColumn<int>("written");         // which segment

    // The number is the index of the segment written to, so 2 leaves only the last one on the
    // card, while 1 leaves the last two.
    QTest::newRow("fully automatic, the last one appended to") << true << "appends" << 2;
    QTest::newRow("fully automatic, the last one opened") << true << "opens" << 2;
    QTest::newRow("Yes, the middle one appended to") << false << "appends" << 1;
}

// The segments were checked and found as joined; a writer comes while they are
// being removed, after the first is gone. The segment it writes, and every one
// after it, must stay with all that is written into it.
void TestJoinedRun::writerDuringRemoval()
{
    QFETCH(bool, fullyAutomatic);
    QFETCH(QString, writer);
    QFETCH(int, written);
    const bool opens = writer == QLatin1String("opens");
    if (opens && !systemTellsOfWriters())
        QSKIP("this file system does not tell of writers; a writer that has not written yet leaves no trace");

    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"};
    makeRun(3.0, segments);
    QList<QByteArray> before;
    for (const QString &segment : segments)
        before << readFile(path(segment));
    const QString target = path(segments.at(written));
    const QByteArray packet(188, 'G');

    MainWindow window;
    window.show();
    if (fullyAutomatic)
        child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    // Declared outside the hook, because in the "opens" row the file has to stay open after the
    // hook returns and until the run is over.
    QFile held(target);
    // Just before the second segment's removal, the first one being gone.
    const TraceWatch removals([&](const QString &line) {
        // Reacts to the trace line for the second segment and does not open the file twice. When
        // the middle segment is the target, the writer comes just ahead of that segment's own
        // removal; when the last one is, the middle segment is still removed.
        if (!line.contains(QStringLiteral(" - removing")) || !line.contains(segments.at(1)) || held.isOpen())
            return;
        QVERIFY(held.open(QIODevice::WriteOnly | QIODevice::Append));
        if (!opens) {
            QCOMPARE(held.write(packet), qint64(packet.size()));
            held.close();
        }
    });
    ModalBoxAnswerer answerer({QMessageBox::Yes});
    RUN_FOLDER(window, card);
    // Shows that the hook did fire. Had the trace line never come, the "opens" row would have
    // tested nothing.
    QVERIFY(held.isOpen() || !opens);
    // The late write of a recorder. On Unix, writing to a file that was deleted while open
    // succeeds without complaint, so the checks on the file itself below are what show that the
    // packet was kept.
    if (opens) {
        QCOMPARE(held.write(packet), qint64(packet.size()));
        held.close();
    }

    const QString log = logOf(window);
    // The removals expected before the stop: the first two segments when the last is written to,
    // the first alone when the middle one is.
    QString removing;
    for (int i = 0; i < written; ++i)
        removing += QStringLiteral("Removing ") + segments.at(i) + QLatin1Char('\n');
    // A writer that appended and closed again can be told only by the size, 188 bytes more; one
    // that just opened the file has changed nothing yet and can be told only by the system.
    const QString what = opens
        ? QStringLiteral("is still being written")
        : QStringLiteral("changed after it was joined (%1 bytes then, %2 bytes now)")
              .arg(before.at(written).size()).arg(before.at(written).size() + packet.size());
    // The conversion heading follows at once: the joined file is complete, so keeping some
    // segments does not hold it back.
    QVERIFY2(log.contains(removing + QStringLiteral("WARNING: ") + segments.at(written) + QLatin1Char(' ') + what
                          + QStringLiteral(". It and the segments after it of camera 0 run 12 are kept, "
                                           "and the joined file may lack what was written to them since.\n"
                                           "\n*** Converting ts files to mp4 ***\n")),
             qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    for (int i = 0; i < segments.size(); ++i) {
        QCOMPARE(QFile::exists(path(segments.at(i))), i >= written);
        if (i >= written)
            QCOMPARE(readFile(path(segments.at(i))), i == written ? before.at(i) + packet : before.at(i));
    }
    // The joined file holds the run as it was checked, so nothing is lost.
    QCOMPARE(readFile(path("cam0_12.ts")), before.at(0) + before.at(1) + before.at(2));
}

// FAT keeps local time and a unit's clock may run ahead: segments dated hours from
// now are as settled as any, and are removed without waiting.
void TestJoinedRun::futureDatedSegmentsAreRemovedAtOnce()
{
    // Two runs from different cameras, so that a wait for each run can be told from a note that
    // must come once for the whole folder.
    const QStringList first{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts"};
    const QStringList second{"cam1_logger_3_0.ts", "cam1_logger_3_1.ts"};
    makeRun(2.0, first);
    makeRun(2.0, second);
    for (const QString &segment : first + second) {
        QFile file(path(segment));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Five hours, or 18000 s, ahead. A test of age that takes the time since the last change
        // would get a negative result here and could wait for hours.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5 * 3600), QFileDevice::FileModificationTime));
    }

    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    // Nothing is to be done when a loop starts; only the count is used.
    LocalLoopWatch localLoops(window, [] {});
    int quietWaits = 0;
    const TraceWatch waits([&quietWaits](const QString &line) {
        if (line.contains(QStringLiteral("waiting for the segments to stay quiet")))
            ++quietWaits;
    });
    ModalBoxAnswerer answerer;
    RUN_FOLDER(window, card);

    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QCOMPARE(answerer.seen.size(), 0);
    const QString log = logOf(window);
    for (const QString &segment : first + second) {
        QVERIFY2(log.contains(QStringLiteral("Removing ") + segment + QLatin1Char('\n')), qPrintable(log));
        QVERIFY(!QFile::exists(path(segment)));
    }
    // Back-to-back waits can look like one local loop to the watch, so the count of
    // waits comes from the window's own trace.
    if (systemTellsOfWriters())
        QCOMPARE(localLoops.count, 0);
    else
        QVERIFY2(quietWaits >= 2, "without word from the system, each run's segments are watched for quiet");
    // Said once for the run, however many camera runs are watched.
    QCOMPARE(log.count(QStringLiteral("NOTE: the system cannot say whether segments are still being written")),
             systemTellsOfWriters() ? 0 : 1);
}

void TestJoinedRun::folderMovedWhileAsked_data()
{
    QTest::addColumn<bool>("emptyFolderLeft"); // as a card unmounted leaves its mount point
    QTest::addColumn<int>("answer");

    QTest::newRow("moved, Yes") << false << int(QMessageBox::Yes);
    QTest::newRow("moved, No") << false << int(QMessageBox::No);
    QTest::newRow("an empty folder in its place, Yes") << true << int(QMessageBox::Yes);
    QTest::newRow("an empty folder in its place, No") << true << int(QMessageBox::No);
}

void TestJoinedRun::folderMovedWhileAsked()
{
    QFETCH(bool, emptyFolderLeft);
    QFETCH(int, answer);
#ifdef Q_OS_WIN
    QSKIP("a run holds its folder open, and Windows refuses to move a folder held so (see tst_directoryrun)");
#endif

    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts"};
    makeRun(2.0, segments);
    // Work for a stage after the joining. In the final listing it must still stand alone, with
    // nothing made from it.
    QVERIFY(makeRawAudio(path("audio.raw"), 0.5));
    const QString moved = card + QStringLiteral(" moved");

    MainWindow window;
    window.show();
    ModalBoxAnswerer answerer({QMessageBox::StandardButton(answer)});
    answerer.beforeAnswer = [&](QMessageBox *) {
        // The whole folder goes while the box is up, so the window's paths stop working between
        // the question and the answer.
        QVERIFY(QDir().rename(card, moved));
        if (emptyFolderLeft)
            QVERIFY(QDir().mkdir(card));
    };
    RUN_FOLDER(window, card);

    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.first().title, QStringLiteral("Remove Original Segments"));
    const QString folderError = QStringLiteral("ERROR: the folder ") + shown(card)
        + QStringLiteral(" cannot be read any more - what was left of the run in it was not done.\n");
    // Printed after a Yes as well: with the folder gone there was nothing the answer could safely
    // be applied to.
    const QString keeping = QStringLiteral("Keeping original segments\n");
    // A Yes looks at the folder before it deletes anything; a No leaves it to the next stage.
    const QString ending = answer == QMessageBox::Yes ? folderError + keeping : keeping + folderError;
    const QString log = logOf(window);
    // Checked against the end of the log, so no removal or conversion line may follow the loss of
    // the folder.
    QVERIFY2(log.endsWith(QStringLiteral("Completed concatenation: ") + shown(path("cam0_12.ts")) + QStringLiteral("\n")
                          + ending + QStringLiteral("\nProcessing completed with errors\n")),
             qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    QStringList files = QDir(moved).entryList(QDir::Files);
    files.sort();
    // Everything made before the question is still in the moved folder: the finished join, both
    // segments and the raw audio.
    QCOMPARE(files, QStringList({"audio.raw", "cam0_12.ts"}) + segments);
}

void TestJoinedRun::namesThatDifferOnlyInCase_data()
{
    QTest::addColumn<QString>("upperCase"); // what the upper-case names hold
    // The upper-case name comes first because capitals sort before small letters.
    QTest::addColumn<QString>("pair");      // named by the ERROR line; empty when there is none

    QTest::newRow("the same recording twice") << "copies" << QString();
    QTest::newRow("another recording") << "another recording"
                                       << "CAM0_LOGGER_1_0.TS, cam0_logger_1_0.ts";
    QTest::newRow("the same size, one byte apart") << "copies, the last one byte apart"
                                                   << "CAM0_LOGGER_1_2.TS, cam0_logger_1_2.ts";
}

// Two cards copied into one folder, or a unit that changed the case of its names.
void TestJoinedRun::namesThatDifferOnlyInCase()
{
    QFETCH(QString, upperCase);
    QFETCH(QString, pair);
#ifdef Q_OS_WIN
    QSKIP("Windows names a file ignoring case, so two names that differ only in case are one file there");
#endif

    const QStringList lower{"cam0_logger_1_0.ts", "cam0_logger_1_1.ts", "cam0_logger_1_2.ts"};
    const QStringList upper{"CAM0_LOGGER_1_0.TS", "CAM0_LOGGER_1_1.TS", "CAM0_LOGGER_1_2.TS"};
    makeRun(3.0, lower);
    if (upperCase == QLatin1String("another recording")) {
        // Of another length than the lower-case run, so the two are different recordings from the
        // first pair on.
        makeRun(2.0, upper);
    } else {
        for (int i = 0; i < lower.size(); ++i)
            QVERIFY(QFile::copy(path(lower.at(i)), path(upper.at(i))));
    }
    if (upperCase.endsWith(QLatin1String("one byte apart"))) {
        QByteArray bytes = readFile(path(upper.last()));
        // Flips the lowest bit of the middle byte, so 0x47 would become 0x46. The size and the
        // first two pairs stay equal, and only a comparison of the contents through to the last
        // pair can find it.
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x01);
        QVERIFY(writeFile(path(upper.last()), bytes));
    }
    QMap<QString, QByteArray> before;
    for (const QString &name : lower + upper)
        before.insert(name, readFile(path(name)));

    MainWindow window;
    window.show();
    ModalBoxAnswerer answerer({QMessageBox::Yes});
    RUN_FOLDER(window, card);

    const QString log = logOf(window);
    // Both spellings count towards one run, so three numbers under two names each make 6 segments.
    const QString processing = QStringLiteral("\nProcessing camera 0, run 1 (6 segments)\n");
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    if (pair.isEmpty()) {
        // One recording under two names: joined as any duplicate is, and removed only on a Yes.
        QVERIFY2(log.contains(processing), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("WARNING: camera 0 run 1 has 3 duplicate segment(s). ")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("different recordings")));
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().text, problemQuestion(0, "1", 6, "3 duplicate segment(s)"));
        qint64 segmentBytes = 0;
        for (const QByteArray &bytes : before)
            segmentBytes += bytes.size();
        // All six files went into the join, so its size is the sum of theirs; the duplicates are
        // reported, not dropped.
        QCOMPARE(QFileInfo(path("cam0_1.ts")).size(), segmentBytes);
        QVERIFY(QFile::exists(path("cam0_1.mp4")));
        return;
    }
    for (auto segment = before.cbegin(); segment != before.cend(); ++segment)
        QCOMPARE(readFile(path(segment.key())), segment.value());
    // The error comes straight after the run's heading, with no "Adding" line between them: the
    // pairs are compared before anything is joined.
    QVERIFY2(log.endsWith(QStringLiteral("Found 1 camera recording(s) to join\n") + processing
                          + QStringLiteral("ERROR: camera 0 run 1 has two different recordings under names that differ only by case (")
                          + pair + QStringLiteral(") - nothing was joined or deleted\n"
                                                  "\nProcessing completed with errors\n")),
             qPrintable(log));
    // A refused run has nothing to remove, so the queued Yes must stay unused.
    QCOMPARE(answerer.seen.size(), 0);
    QStringList files = QDir(card).entryList(QDir::Files);
    files.sort();
    QStringList expected = before.keys();
    expected.sort();
    QCOMPARE(files, expected);
}

// The test class is declared in a source file rather than a header, so the moc output for its
// Q_OBJECT has to be included below.
QTEST_MAIN(TestJoinedRun)
#include "tst_joinedrun.moc"
