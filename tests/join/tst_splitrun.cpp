/*
 * Checks how a folder listing becomes runs of segments, and what is then derived from a run: the
 * joined file's name, the names that differ only in letter case, and the warnings for runs with
 * paths too long to open. The tests work on names alone and write no files; sizes come from a
 * callback. Most start from groupSplitFiles, so a fault in grouping can show up in the later tests
 * too. Expected runs are built by small helpers and compared whole, after segments with equal
 * numbers are put in a fixed order.
 */
#include "join/runsbeyondpathlimit.h"
#include "join/splitrun.h"

#include <QHash>
#include <QMap>
#include <QtTest>

#include <algorithm>

// Lets a SplitRun travel through the QVariant-based test table, from addColumn to QFETCH.
Q_DECLARE_METATYPE(SplitRun)

using SizeMap = QMap<QString, qint64>;

// QCOMPARE prints a differing run through this overload. It is found by the argument's type, so it
// has to stay in the namespace of SplitRun and not move into the unnamed one below. The caller
// frees the result with delete[], which is why it comes from qstrdup.
char *toString(const SplitRun &run)
{
    // One arg call with all eight texts fills the places in a single pass, so a percent sign in a
    // file name is not taken for a place to fill.
    const QString text = QStringLiteral("cam%1 run %2 files(%3) missing %4 duplicates %5 "
                                        "truncated %6 firstSegment %7 tooLargeToOrder(%8)")
                             .arg(QString::number(run.camera), run.run,
                                  run.files.join(QLatin1Char(' ')),
                                  QString::number(run.missing), QString::number(run.duplicates),
                                  QString::number(run.truncated),
                                  QString::number(run.firstSegment), run.tooLargeToOrder.join(QLatin1Char(' ')));
    return qstrdup(text.toUtf8().constData());
}

namespace {

// A multiple of 188, so a segment of this size does not count as truncated.
const qint64 wholeSize = 188 * 100;

// Run and sequence are texts, so that rows can use leading zeros and numbers too big for an int.
QString segment(int camera, const QString &run, const QString &sequence)
{
    return QStringLiteral("cam%1_logger_%2_%3.ts").arg(QString::number(camera), run, sequence);
}

// Leaves tooLargeToOrder empty; the one row that needs it sets it afterwards.
SplitRun splitRun(int camera, const QString &run, const QStringList &files, int missing,
                  int duplicates, int truncated, int firstSegment)
{
    SplitRun result;
    result.camera = camera;
    result.run = run;
    result.files = files;
    result.missing = missing;
    result.duplicates = duplicates;
    result.truncated = truncated;
    result.firstSegment = firstSegment;
    return result;
}

// For cam0_logger_3_05.ts the part from the third underscore on is 05.ts, the text before its dot
// is 05, and the result is 5. A number that does not fit an int would give 0, so this suits only
// names in run.files, not those in tooLargeToOrder.
int sequenceOf(const QString &fileName)
{
    return fileName.section(QLatin1Char('_'), 3).section(QLatin1Char('.'), 0, 0).toInt();
}

// Segments with one number keep no defined order among themselves; put such
// neighbours in text order so that a table row can name one order.
QList<SplitRun> withEqualNumbersInTextOrder(QList<SplitRun> runs)
{
    // Sorts only within a stretch of equal numbers: 4, 5, 05, 6 becomes 4, 05, 5, 6. Segments with
    // different numbers in the wrong order stay wrong, so the comparison still catches them.
    for (SplitRun &run : runs) {
        auto first = run.files.begin();
        while (first != run.files.end()) {
            // The search starts at first, which equals itself, so last is at least one further on
            // and the loop ends.
            const auto last = std::find_if(first, run.files.end(), [&](const QString &name) {
                return sequenceOf(name) != sequenceOf(*first);
            });
            std::sort(first, last);
            first = last;
        }
    }
    return runs;
}

} // namespace

class TestSplitRun : public QObject
{
    Q_OBJECT

private slots:
    void groupsSegmentsIntoRuns_data();
    void groupsSegmentsIntoRuns();
    void namesJoinedFile_data();
    void namesJoinedFile();
    void joinedNameIsNoSegment();
    void findsNamesThatDifferOnlyInCase_data();
    void findsNamesThatDifferOnlyInCase();
    void setsAsideRunsBeyondPathLimit_data();
    void setsAsideRunsBeyondPathLimit();
};

void TestSplitRun::groupsSegmentsIntoRuns_data()
{
    QTest::addColumn<QStringList>("segments");
    // Names that must be passed over, without even their size being asked for.
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<SizeMap>("sizes"); // segments not listed are whole
    QTest::addColumn<QList<SplitRun>>("expected");

    QTest::newRow("no segments")
        << QStringList()
        << QStringList{QStringLiteral("cam0_12.ts"), QStringLiteral("notes.txt")}
        << SizeMap() << QList<SplitRun>();

    // Letter case does not matter, and files keeps each name as it was spelled. The others each
    // miss in one way, among them an empty run, a line break at the end, another character in
    // place of the dot, and a fullwidth digit that must not pass for 1.
    QTest::newRow("letter case and near misses")
        << QStringList{QStringLiteral("CAM0_LOGGER_3_1.TS"), QStringLiteral("cam0_logger_3_0.ts"),
                       QStringLiteral("Cam0_Logger_3_2.tS")}
        << QStringList{QStringLiteral("cam3_logger_1_1.ts"), QStringLiteral("cam0_logger_1_1.ts.bak"),
                       QStringLiteral("cam0_logger__1.ts"), QStringLiteral("cam0_logger_1_1.ts\n"),
                       QStringLiteral("xcam0_logger_1_1.ts"), QStringLiteral("cam0_logger_1_1xts"),
                       QStringLiteral("cam0_logger_1_\uff11.ts")}
        << SizeMap()
        << QList<SplitRun>{splitRun(0, QStringLiteral("3"),
                                    {QStringLiteral("cam0_logger_3_0.ts"),
                                     QStringLiteral("CAM0_LOGGER_3_1.TS"),
                                     QStringLiteral("Cam0_Logger_3_2.tS")},
                                    0, 0, 0, 0)};

    // Between 2 and 5 the numbers 3 and 4 are absent, so missing is 2.
    QTest::newRow("gap in the sequence")
        << QStringList{segment(1, "4", "5"), segment(1, "4", "1"), segment(1, "4", "0"),
                       segment(1, "4", "2")}
        << QStringList() << SizeMap()
        << QList<SplitRun>{splitRun(1, "4",
                                    {segment(1, "4", "0"), segment(1, "4", "1"),
                                     segment(1, "4", "2"), segment(1, "4", "5")},
                                    2, 0, 0, 0)};

    // Numbers before the first one found do not count as missing: run 2 starts at 4 and has
    // missing 0, with firstSegment telling where it starts.
    QTest::newRow("reaped leading segments, each run on its own")
        << QStringList{segment(0, "1", "0"), segment(0, "1", "1"), segment(0, "2", "6"),
                       segment(0, "2", "4"), segment(0, "2", "5")}
        << QStringList() << SizeMap()
        << QList<SplitRun>{
               splitRun(0, "1", {segment(0, "1", "0"), segment(0, "1", "1")}, 0, 0, 0, 0),
               splitRun(0, "2", {segment(0, "2", "4"), segment(0, "2", "5"), segment(0, "2", "6")},
                        0, 0, 0, 4)};

    // 5 and 05 are one number, so duplicates is 1. Both names stay in files, and nothing is
    // missing from 4 to 6.
    QTest::newRow("one number written twice")
        << QStringList{segment(0, "1", "6"), segment(0, "1", "05"), segment(0, "1", "4"),
                       segment(0, "1", "5")}
        << QStringList() << SizeMap()
        << QList<SplitRun>{splitRun(0, "1",
                                    {segment(0, "1", "4"), segment(0, "1", "05"),
                                     segment(0, "1", "5"), segment(0, "1", "6")},
                                    0, 1, 0, 4)};

    // Runs are told apart by their text. As numbers these two are equal, so text order decides and
    // 07 comes first.
    QTest::newRow("run texts 7 and 07 are two runs")
        << QStringList{segment(2, "7", "0"), segment(2, "07", "0")}
        << QStringList() << SizeMap()
        << QList<SplitRun>{splitRun(2, "07", {segment(2, "07", "0")}, 0, 0, 0, 0),
                           splitRun(2, "7", {segment(2, "7", "0")}, 0, 0, 0, 0)};

    // As text, 10 would come before 9.
    QTest::newRow("camera first, then run by number")
        << QStringList{segment(2, "1", "0"), segment(1, "10", "0"), segment(1, "9", "0"),
                       segment(0, "99", "0")}
        << QStringList() << SizeMap()
        << QList<SplitRun>{splitRun(0, "99", {segment(0, "99", "0")}, 0, 0, 0, 0),
                           splitRun(1, "9", {segment(1, "9", "0")}, 0, 0, 0, 0),
                           splitRun(1, "10", {segment(1, "10", "0")}, 0, 0, 0, 0),
                           splitRun(2, "1", {segment(2, "1", "0")}, 0, 0, 0, 0)};

    // A number that does not fit is never read as another one: the run cannot be put in order.
    SplitRun unorderable = splitRun(0, "1", {segment(0, "1", "0"), segment(0, "1", "2147483647")}, 2147483646, 0, 0, 0);
    // 2147483647 still fits a 32-bit int and 2147483648 does not. The missing count covers only
    // the numbers that fit: between 0 and 2147483647 lie 2147483646 others. The names that do not
    // fit are kept apart, the smaller first, though the listing has them the other way round.
    unorderable.tooLargeToOrder = QStringList{segment(0, "1", "2147483648"), segment(0, "1", "99999999999999999999")};
    QTest::newRow("segment numbers too large to order")
        << QStringList{segment(0, "1", "99999999999999999999"), segment(0, "1", "0"),
                       segment(0, "1", "2147483648"), segment(0, "1", "2147483647")}
        << QStringList() << SizeMap() << QList<SplitRun>{unorderable};
    // The two long numbers differ by one and have 20 and 21 digits; text order would put the
    // longer first. 0001 and 1 are equal in value and fall back to text order.
    QTest::newRow("run numbers past 64 bits, by value")
        << QStringList{segment(0, "99999999999999999999", "1"), segment(0, "100000000000000000000", "0"),
                       segment(0, "1", "0"), segment(0, "0001", "0")}
        << QStringList() << SizeMap()
        << QList<SplitRun>{splitRun(0, "0001", {segment(0, "0001", "0")}, 0, 0, 0, 0),
                           splitRun(0, "1", {segment(0, "1", "0")}, 0, 0, 0, 0),
                           splitRun(0, "99999999999999999999", {segment(0, "99999999999999999999", "1")}, 0, 0, 0, 1),
                           splitRun(0, "100000000000000000000", {segment(0, "100000000000000000000", "0")}, 0, 0, 0,
                                    0)};

    // An empty segment is left out of files but counts as missing, unlike a leading one that is
    // not listed at all. firstSegment moves on to 1, the first that holds anything.
    QTest::newRow("empty first segment")
        << QStringList{segment(0, "3", "0"), segment(0, "3", "1")} << QStringList()
        << SizeMap{{segment(0, "3", "0"), 0}}
        << QList<SplitRun>{splitRun(0, "3", {segment(0, "3", "1")}, 1, 0, 0, 1)};

    QTest::newRow("empty segment between whole ones")
        << QStringList{segment(0, "3", "0"), segment(0, "3", "1"), segment(0, "3", "2")}
        << QStringList() << SizeMap{{segment(0, "3", "1"), 0}}
        << QList<SplitRun>{splitRun(0, "3", {segment(0, "3", "0"), segment(0, "3", "2")}, 1, 0, 0,
                                    0)};

    // With nothing left to join, the count runs over the whole listed range: 3, 4, 5, 6 and 7 make
    // 5 missing, and firstSegment stays at the lowest listed number.
    QTest::newRow("every segment empty")
        << QStringList{segment(1, "8", "3"), segment(1, "8", "4"), segment(1, "8", "7")}
        << QStringList()
        << SizeMap{{segment(1, "8", "3"), 0}, {segment(1, "8", "4"), 0}, {segment(1, "8", "7"), 0}}
        << QList<SplitRun>{splitRun(1, "8", {}, 5, 0, 0, 3)};

    // 376 is 2 * 188 and ends on a packet boundary; 377 is one byte over and counts as truncated.
    // Both stay in files.
    QTest::newRow("packet boundary")
        << QStringList{segment(0, "5", "0"), segment(0, "5", "1")} << QStringList()
        << SizeMap{{segment(0, "5", "0"), 376}, {segment(0, "5", "1"), 377}}
        << QList<SplitRun>{splitRun(0, "5", {segment(0, "5", "0"), segment(0, "5", "1")}, 0, 0, 1,
                                    0)};
}

void TestSplitRun::groupsSegmentsIntoRuns()
{
    QFETCH(QStringList, segments);
    QFETCH(QStringList, others);
    QFETCH(SizeMap, sizes);
    QFETCH(QList<SplitRun>, expected);

    // Counts the size queries for each name, to show that a segment is asked for once and other
    // names not at all.
    QHash<QString, int> calls;
    const auto sizeOf = [&](const QString &name) {
        ++calls[name];
        // A listed size of 0 is returned as 0; only names absent from the map get wholeSize.
        return sizes.value(name, wholeSize);
    };
    // Others first and last, so that no position in the listing matters.
    const QStringList fileNames = others.mid(0, 1) + segments + others.mid(1);
    const QList<SplitRun> runs = groupSplitFiles(fileNames, sizeOf);

    QCOMPARE(withEqualNumbersInTextOrder(runs), expected);
    // A query for any other name would add a key and make this count too high.
    QCOMPARE(calls.size(), segments.size());
    for (const QString &name : segments)
        QCOMPARE(calls.value(name), 1);
}

void TestSplitRun::namesJoinedFile_data()
{
    QTest::addColumn<SplitRun>("run");
    QTest::addColumn<QString>("expected");

    // The name must come from camera and run alone, so the same list serves runs it does not
    // belong to; it only has to be non-empty.
    const QStringList files{segment(1, "0012", "0")};
    QTest::newRow("leading zeros kept") << splitRun(1, "0012", files, 0, 0, 0, 0)
                                        << QStringLiteral("cam1_0012.ts");
    QTest::newRow("camera 0") << splitRun(0, "7", files, 0, 0, 0, 0) << QStringLiteral("cam0_7.ts");
    QTest::newRow("problems do not matter") << splitRun(2, "40", files, 3, 1, 1, 2)
                                            << QStringLiteral("cam2_40.ts");
    // A run without files, without run text or with a negative camera gets an empty name, which
    // tells the caller there is nothing to write.
    QTest::newRow("no files") << splitRun(1, "12", {}, 5, 0, 0, 3) << QString();
    QTest::newRow("no run text") << splitRun(1, QString(), files, 0, 0, 0, 0) << QString();
    QTest::newRow("negative camera") << splitRun(-1, "12", files, 0, 0, 0, 0) << QString();
}

void TestSplitRun::namesJoinedFile()
{
    QFETCH(SplitRun, run);
    QFETCH(QString, expected);

    QCOMPARE(joinedFileName(run), expected);
}

// A joined file can turn up in a later listing beside the segments, and must then not be grouped
// as a segment itself.
void TestSplitRun::joinedNameIsNoSegment()
{
    const QList<SplitRun> runs = groupSplitFiles({segment(1, "0012", "0")},
                                                 [](const QString &) { return wholeSize; });
    // Has to come before runs.first(), which needs a non-empty list; a failed QCOMPARE leaves the
    // test.
    QCOMPARE(runs.size(), 1);

    const QString joined = joinedFileName(runs.first());
    // An empty name would make the next check pass without proving anything.
    QVERIFY(!joined.isEmpty());
    QVERIFY(groupSplitFiles({joined}, [](const QString &) { return wholeSize; }).isEmpty());
}

void TestSplitRun::findsNamesThatDifferOnlyInCase_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QList<QStringList>>("expected"); // each in text order

    QTest::newRow("one spelling") << QStringList{segment(0, "1", "0"), segment(0, "1", "1")}
                                  << QList<QStringList>();
    // 5 and 05 are the same number but differ in more than letter case, so they form no group.
    QTest::newRow("the same number written twice")
        << QStringList{segment(0, "1", "5"), segment(0, "1", "05")} << QList<QStringList>();
    // Segment 2 has a single spelling and appears in no group. Capitals sort before small letters,
    // hence CAM0 first.
    QTest::newRow("two spellings of a whole run")
        << QStringList{QStringLiteral("cam0_logger_1_0.ts"), QStringLiteral("CAM0_LOGGER_1_0.TS"),
                       QStringLiteral("cam0_logger_1_1.ts"), QStringLiteral("CAM0_LOGGER_1_1.TS"),
                       QStringLiteral("cam0_logger_1_2.ts")}
        << QList<QStringList>{{QStringLiteral("CAM0_LOGGER_1_0.TS"), QStringLiteral("cam0_logger_1_0.ts")},
                              {QStringLiteral("CAM0_LOGGER_1_1.TS"), QStringLiteral("cam0_logger_1_1.ts")}};
    QTest::newRow("three spellings of one segment")
        << QStringList{QStringLiteral("cam0_logger_1_0.ts"), QStringLiteral("Cam0_logger_1_0.ts"),
                       QStringLiteral("CAM0_LOGGER_1_0.TS")}
        << QList<QStringList>{{QStringLiteral("CAM0_LOGGER_1_0.TS"), QStringLiteral("Cam0_logger_1_0.ts"),
                               QStringLiteral("cam0_logger_1_0.ts")}};
}

void TestSplitRun::findsNamesThatDifferOnlyInCase()
{
    QFETCH(QStringList, segments);
    QFETCH(QList<QStringList>, expected);

    const QList<SplitRun> runs = groupSplitFiles(segments, [](const QString &) { return wholeSize; });
    // Spellings that differ in case must land in one run, or they could not be compared with each
    // other.
    QCOMPARE(runs.size(), 1);
    QList<QStringList> groups = namesDifferingOnlyInCase(runs.first());
    // Spellings of one number keep no defined order among themselves.
    for (QStringList &group : groups)
        group.sort();
    QCOMPARE(groups, expected);
}

void TestSplitRun::setsAsideRunsBeyondPathLimit_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QStringList>("beyondLimit");
    QTest::addColumn<QStringList>("runsLeft"); // camera and run, as "0/12"
    QTest::addColumn<QStringList>("warnings");

    // The limit in this text is the "9 bytes" the test passes in, repeated as given.
    const QString tail = QStringLiteral(" longer than the 9 bytes this system can open - nothing of that run was "
                                        "joined or deleted; move the folder to a shorter path and run again\n");
    QTest::newRow("none") << QStringList{segment(0, "12", "0"), segment(1, "3", "0")} << QStringList()
                          << QStringList{"0/12", "1/3"} << QStringList();
    // Segments from 10 on have names one longer than those before them.
    QTest::newRow("the later segments of one run")
        << QStringList{segment(0, "12", "8"), segment(0, "12", "9"), segment(1, "3", "0")}
        << QStringList{segment(0, "12", "11"), segment(0, "12", "10")} << QStringList{"1/3"}
        << QStringList{QStringLiteral("WARNING: camera 0 run 12 was not joined: 2 of its segments, "
                                      "cam0_logger_12_10.ts the first, cannot be read, as their paths are")
                       + tail};
    // Run 5 has no readable segment, so it is not among the grouped runs and must still be warned
    // about. The recording cam2_5.ts is no segment and adds no warning. One segment alone gets the
    // singular wording.
    QTest::newRow("a whole run, and a recording")
        << QStringList{segment(1, "3", "0")} << QStringList{segment(2, "5", "0"), QStringLiteral("cam2_5.ts")}
        << QStringList{"1/3"}
        << QStringList{QStringLiteral("WARNING: camera 2 run 5 was not joined: cam2_logger_5_0.ts cannot be read, "
                                      "as its path is")
                       + tail};
}

void TestSplitRun::setsAsideRunsBeyondPathLimit()
{
    QFETCH(QStringList, segments);
    QFETCH(QStringList, beyondLimit);
    QFETCH(QStringList, runsLeft);
    QFETCH(QStringList, warnings);

    // Only the readable names are grouped; those beyond the limit are handed over separately.
    QList<SplitRun> runs = groupSplitFiles(segments, [](const QString &) { return wholeSize; });
    // Takes the affected runs out of runs in place, so what is left can be collected only after
    // this call.
    QCOMPARE(setAsideRunsBeyondPathLimit(runs, beyondLimit, QStringLiteral("9 bytes")), warnings);
    QStringList left;
    for (const SplitRun &run : runs)
        left << QString::number(run.camera) + QLatin1Char('/') + run.run;
    QCOMPARE(left, runsLeft);
}

// Runs the tests without a GUI application. The class with Q_OBJECT is defined in this source
// file, so its moc output is included below it.
QTEST_GUILESS_MAIN(TestSplitRun)
#include "tst_splitrun.moc"
