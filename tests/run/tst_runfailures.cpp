/*
 * Checks how a run's failures are worded, logged and counted. The free function
 * conversionFailureLine is tested for its wording alone; the other tests build a RunFailures with
 * a lambda as its log, report failures to it, and compare both the logged lines and count(). The
 * folder tests depend on the order of calls: the first call that touches a lost folder brings its
 * ERROR line, and later calls for the same folder add neither another such line nor another
 * failure.
 */
#include "run/runfailures.h"

#include <QDir>
#include <QtTest>

class TestRunFailures : public QObject
{
    Q_OBJECT

private slots:
    void conversionFailureLine_data();
    void conversionFailureLine();
    void fileFailedLogsAndCounts();
    void folderLossIsOneFailure_data();
    void folderLossIsOneFailure();
    void fileLostWithFolderCountsForBoth();
};

void TestRunFailures::conversionFailureLine_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("consequence");
    QTest::addColumn<QString>("line");

    // An empty part takes its " - " with it: two empty parts leave the bare sentence, one filled
    // part gives one separator, and two give two with the cause first.
    QTest::newRow("nothing known") << "" << "" << "Failed to convert cam0_44.ts\n";
    QTest::newRow("the tool's word only") << "ffmpeg: Invalid data found when processing input" << ""
                                          << "Failed to convert cam0_44.ts - ffmpeg: Invalid data found when processing input\n";
    QTest::newRow("what became of the file only")
        << "" << "the mp4 has no playable duration and is unusable"
        << "Failed to convert cam0_44.ts - the mp4 has no playable duration and is unusable\n";
    QTest::newRow("a full disk before the verdict it caused")
        << "ffmpeg: Error writing trailer of cam0_44.mp4.partial: No space left on device"
        << "the mp4 has no playable duration and is unusable"
        << "Failed to convert cam0_44.ts - ffmpeg: Error writing trailer of cam0_44.mp4.partial: No space left on "
           "device - the mp4 has no playable duration and is unusable\n";
}

void TestRunFailures::conversionFailureLine()
{
    QFETCH(QString, cause);
    QFETCH(QString, consequence);
    QFETCH(QString, line);

    // The leading :: is needed because inside the class the slot of the same name hides the free
    // function under test.
    QCOMPARE(::conversionFailureLine(QStringLiteral("cam0_44.ts"), cause, consequence), line);
}

void TestRunFailures::fileFailedLogsAndCounts()
{
    QStringList logged;
    // Starts at -1, a value no count has, so a log that is not called cannot pass for one that saw
    // the right count.
    int countWhenLogged = -1;
    RunFailures failures([&](const QString &line) {
        logged << line;
        countWhenLogged = failures.count();
    });
    // Failures of the run so far, of other kinds: one of them told in two lines.
    failures.failed(QStringLiteral("Skipping unrecognised group for camera 1\n"));
    // Two lines handed over as one list are one failure, so with the single line before it the
    // count is 2, not 3.
    failures.failed(QStringList{"WARNING: cam0_logger_1_0.ts is still being written.\n",
                                "WARNING: cam0_logger_1_1.ts is still being written.\n"});
    QCOMPARE(failures.count(), 2);
    logged.clear();

    failures.fileFailed(QStringLiteral("a.raw"), QStringLiteral("ffmpeg: x"), QStringLiteral("the wav holds 0 of 2 bytes of audio"));
    // With an empty cause and no third argument the line ends right after the file name.
    failures.fileFailed(QStringLiteral("cam0_1.ts"), QString());

    QCOMPARE(logged, (QStringList{"Failed to convert a.raw - ffmpeg: x - the wav holds 0 of 2 bytes of audio\n",
                                  "Failed to convert cam0_1.ts\n"}));
    // The 2 failures from before plus these 2 files make 4; clearing the logged lines did not
    // touch the count.
    QCOMPARE(failures.count(), 4);
    // A slot run by the log's event pass already sees the failure counted.
    QCOMPARE(countWhenLogged, 4);
}

namespace {

// The folder /media/card as the log shows it: in the platform's own form.
QString shownCard()
{
    return QDir::separator() == QLatin1Char('\\') ? QStringLiteral("\\media\\card") : QStringLiteral("/media/card");
}

} // namespace

void TestRunFailures::folderLossIsOneFailure_data()
{
    QTest::addColumn<int>("when");
    QTest::addColumn<QString>("error");

    // The enum travels as an int, which a test table holds without any registration, and is cast
    // back where the test uses it.
    QTest::newRow("before the run") << int(RunFailures::FolderLoss::BeforeRun)
                                    << "ERROR: the folder " + shownCard() + " cannot be read - nothing in it was converted.\n";
    QTest::newRow("during the run")
        << int(RunFailures::FolderLoss::DuringRun)
        << "ERROR: the folder " + shownCard() + " cannot be read any more - what was left of the run in it was not done.\n";
}

// However often the folder is found gone, and however many files went with it,
// the log says so once and the verdict counts it once.
void TestRunFailures::folderLossIsOneFailure()
{
    QFETCH(int, when);
    QFETCH(QString, error);
    const QString folder = QStringLiteral("/media/card");

    QStringList logged;
    RunFailures failures([&logged](const QString &line) { logged << line; });
    failures.folderUnreadable(folder, RunFailures::FolderLoss(when));
    // This second report says DuringRun in both rows. In the first row the log must still hold
    // only the BeforeRun wording, so the first report decides the text.
    failures.folderUnreadable(folder, RunFailures::FolderLoss::DuringRun);
    // The file still gets its own line, but its loss belongs to the folder's failure and the count
    // stays at 1.
    failures.fileLostWithFolder(QStringLiteral("cam0_1.ts"), QStringLiteral("its folder went away"), folder);

    QCOMPARE(logged, (QStringList{error, "Failed to convert cam0_1.ts - its folder went away\n"}));
    QCOMPARE(failures.count(), 1);
}

void TestRunFailures::fileLostWithFolderCountsForBoth()
{
    const QString folder = QStringLiteral("/media/card");
    QStringList logged;
    RunFailures failures([&logged](const QString &line) { logged << line; });

    // Nothing has reported the folder yet, so this call logs the file's line first and the
    // folder's ERROR after it; the next call logs only its file.
    failures.fileLostWithFolder(QStringLiteral("cam0_1.ts"), QStringLiteral("its folder went away"), folder);
    failures.fileLostWithFolder(QStringLiteral("a.raw"), QStringLiteral("its folder went away"), folder);

    QCOMPARE(logged,
             (QStringList{"Failed to convert cam0_1.ts - its folder went away\n",
                          "ERROR: the folder " + shownCard() + " cannot be read any more - what was left of the run in it was not done.\n",
                          "Failed to convert a.raw - its folder went away\n"}));
    QCOMPARE(failures.count(), 1);
}

QTEST_GUILESS_MAIN(TestRunFailures)
#include "tst_runfailures.moc"
