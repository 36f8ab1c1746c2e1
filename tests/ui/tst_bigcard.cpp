#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/modalboxes.h"
#include "support/scratchcard.h"

#include "ui/mainwindow.h"

#include <QStandardPaths>

#include <optional>

using namespace runfixture;

namespace {

constexpr qint64 packetBytes = 188;
constexpr int packetsPerSegment = 3;

struct CardRun
{
    int camera;
    QString run;
    int firstSegment;
    double seconds;
    int segments = 0; // known once the recording is cut
};

// Three cameras, three runs each, about 2 000 segments of three packets. Run texts 7,
// 12 and 0100 sort by number when joined but by name when converted; the segment
// numbers do too (2 before 10), so an order mix-up garbles a joined file.
QList<CardRun> cardRuns()
{
    const QStringList runTexts{QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("0100")};
    QList<CardRun> runs;
    for (int i = 0; i < 9; ++i) {
        // One run lost its first segments to the unit's reaping.
        const int first = i == 4 ? 5 : 0;
        runs.append({i / 3, runTexts.at(i % 3), first, 2.58 + 0.05 * i});
    }
    return runs;
}

QString segmentName(const CardRun &run, int sequence)
{
    return QStringLiteral("cam%1_logger_%2_%3.ts").arg(run.camera).arg(run.run).arg(sequence);
}

QString joinedName(const CardRun &run)
{
    return QStringLiteral("cam%1_%2").arg(run.camera).arg(run.run);
}

} // namespace

class TestBigCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullyAutomaticWholeCard();
    void longRunOfSmallSegments();

private:
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }
    QString recordingPath(const CardRun &run) const
    {
        return scratch->path() + QLatin1Char('/') + joinedName(run) + QStringLiteral(".recording.ts");
    }

    std::optional<ScratchCard> scratch;
    QString card;
};

void TestBigCard::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(),
             "this test needs the real ffmpeg on PATH");
    scratch.emplace(QStringLiteral("BIG CARD"));
    QVERIFY(scratch->isValid());
    card = scratch->card();
}

void TestBigCard::cleanupTestCase()
{
    scratch.reset();
}

void TestBigCard::fullyAutomaticWholeCard()
{
    QList<CardRun> runs = cardRuns();
    int segmentTotal = 0;
    for (CardRun &run : runs) {
        // The recording stays outside the card, to compare the joined file with.
        QVERIFY(makeTransportStream(recordingPath(run), run.seconds));
        // As many pieces as leave three packets each; the last takes the few left over.
        run.segments = int(QFileInfo(recordingPath(run)).size() / packetBytes / packetsPerSegment);
        QStringList pieces;
        for (int i = 0; i < run.segments; ++i)
            pieces << path(segmentName(run, run.firstSegment + i));
        QVERIFY(splitTransportStream(recordingPath(run), pieces));
        segmentTotal += run.segments;
    }
    // About 2 000; the fixtures' streams come out a few per cent smaller from the Windows build.
    QVERIFY2(segmentTotal > 1600, qPrintable(QStringLiteral("only %1 segments").arg(segmentTotal)));
    QCOMPARE(QDir(card).entryList(QDir::Files).size(), segmentTotal);

    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    ModalBoxAnswerer answerer;
    RUN_FOLDER(window, card);

    QCOMPARE(answerer.seen.size(), 0);
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));

    QStringList expected{
        QStringLiteral("Fully automatic mode enabled - existing files will be overwritten automatically"),
        QString(70, QLatin1Char('-')),
        QStringLiteral("Processing directory: ") + shown(card),
        QString(),
        QStringLiteral("*** Concatenating split camera files ***"),
        QStringLiteral("Found %1 camera recording(s) to join").arg(runs.size())};
    for (const CardRun &run : runs) {
        expected << QString()
                 << QStringLiteral("Processing camera %1, run %2 (%3 segments)").arg(run.camera).arg(run.run).arg(run.segments);
        if (run.firstSegment != 0)
            expected << QStringLiteral("  earliest segment present is %1; earlier ones were reaped on the unit").arg(run.firstSegment);
        for (int i = 0; i < run.segments; ++i)
            expected << QStringLiteral("Adding ") + segmentName(run, run.firstSegment + i) + QStringLiteral(" to output stream");
        expected << QStringLiteral("Completed concatenation: ") + shown(path(joinedName(run) + QStringLiteral(".ts")));
        for (int i = 0; i < run.segments; ++i)
            expected << QStringLiteral("Removing ") + segmentName(run, run.firstSegment + i);
    }
    expected << QString() << QStringLiteral("*** Converting ts files to mp4 ***");
    // Conversion follows the folder listing: by name, so 0100 before 12 before 7.
    for (int camera = 0; camera < 3; ++camera) {
        for (const char *run : {"0100", "12", "7"})
            expected << QStringLiteral("Converting cam%1_%2.ts to mp4").arg(camera).arg(QLatin1String(run));
    }
    expected << QString() << QStringLiteral("Processing completed with no errors") << QString();
    QCOMPARE(logOf(window).split(QLatin1Char('\n')), expected);

    QStringList expectedFiles;
    for (const CardRun &run : runs)
        expectedFiles << joinedName(run) + QStringLiteral(".mp4") << joinedName(run) + QStringLiteral(".ts");
    expectedFiles.sort(Qt::CaseInsensitive);
    QCOMPARE(QDir(card).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase),
             expectedFiles);

    for (const CardRun &run : runs) {
        const QString name = joinedName(run);
        QVERIFY2(readFile(path(name + QStringLiteral(".ts"))) == readFile(recordingPath(run)),
                 qPrintable(name + QStringLiteral(".ts is not its recording")));
        const double recorded = probeMedia(recordingPath(run)).seconds;
        const double converted = probeMedia(path(name + QStringLiteral(".mp4"))).seconds;
        QVERIFY2(recorded > 0 && qAbs(converted - recorded) < 0.15,
                 qPrintable(QStringLiteral("%1.mp4: %2 s from a %3 s recording").arg(name).arg(converted).arg(recorded)));
    }
}

// A worker that copies faster than the window logs leaves a backlog of messages;
// the window must work through it without nesting once per message. CTest also
// runs this with a 1 MiB stack, the main thread's stack on Windows.
void TestBigCard::longRunOfSmallSegments()
{
    const QString folder = scratch->path() + QStringLiteral("/long run");
    QVERIFY(QDir().mkpath(folder));
    const CardRun run{1, QStringLiteral("3"), 0, 25.0};
    const QString recording = recordingPath(run);
    QVERIFY(makeTransportStream(recording, run.seconds, false));
    const int segments = int(QFileInfo(recording).size() / packetBytes / packetsPerSegment);
    QVERIFY2(segments > 1500, qPrintable(QStringLiteral("only %1 segments").arg(segments)));
    QStringList pieces;
    for (int i = 0; i < segments; ++i)
        pieces << folder + QLatin1Char('/') + segmentName(run, i);
    QVERIFY(splitTransportStream(recording, pieces));

    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    RUN_FOLDER(window, folder);

    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    const QString log = logOf(window);
    QCOMPARE(log.count(QStringLiteral(" to output stream\n")), segments);
    QCOMPARE(log.count(QStringLiteral("\nRemoving cam1_logger_3_")), segments);
    QCOMPARE(readFile(folder + QStringLiteral("/cam1_3.ts")), readFile(recording));
    const double converted = probeMedia(folder + QStringLiteral("/cam1_3.mp4")).seconds;
    QVERIFY2(qAbs(converted - probeMedia(recording).seconds) < 0.15, qPrintable(QString::number(converted)));
}

QTEST_MAIN(TestBigCard)
#include "tst_bigcard.moc"
