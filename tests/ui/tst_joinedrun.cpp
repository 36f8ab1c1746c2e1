#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/modalboxes.h"
#include "ui/mainwindow.h"

#include <QTemporaryDir>

using namespace runfixture;

namespace {

QString cleanQuestion(int camera, const QString &run, int segments)
{
    return QStringLiteral("Camera %1 run %2 joined successfully from %3 segments.\n\nDelete the original segment files?\n\n"
                          "They cannot be recovered afterwards, and they are the only copy if this folder came straight off the SD card.")
        .arg(camera).arg(run).arg(segments);
}

QString problemQuestion(int camera, const QString &run, int segments, const QString &problems)
{
    return QStringLiteral("Camera %1 run %2 joined from %3 segments, but the sequence has %4.\n\n"
                          "The joined file does not match the recording, so playback will be mis-timed.\n\n"
                          "Deleting the originals will not lose any more of the recording - but it does remove your chance to redo this differently.\n\n"
                          "Delete the original segment files?")
        .arg(camera).arg(run).arg(segments).arg(problems);
}

} // namespace

class TestJoinedRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wholeCard_data();
    void wholeCard();
    void failedJoinIsNotConverted();

private:
    // Cuts one continuous recording into the named segments.
    void makeRun(double seconds, const QStringList &segments);
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }

    QTemporaryDir *scratch = nullptr;
    QString card;
};

void TestJoinedRun::init()
{
    scratch = new QTemporaryDir;
    QVERIFY(scratch->isValid());
    card = scratch->path() + QStringLiteral("/SD card");
    QVERIFY(QDir().mkpath(card));
}

void TestJoinedRun::cleanup()
{
    delete scratch;
    scratch = nullptr;
}

void TestJoinedRun::makeRun(double seconds, const QStringList &segments)
{
    const QString recording = scratch->path() + QStringLiteral("/recording.ts");
    QVERIFY(makeTransportStream(recording, seconds));
    QStringList pieces;
    for (const QString &segment : segments)
        pieces << path(segment);
    QVERIFY(splitTransportStream(recording, pieces));
    QVERIFY(QFile::remove(recording));
}

void TestJoinedRun::wholeCard_data()
{
    QTest::addColumn<bool>("fullyAutomatic");
    QTest::addColumn<int>("answer"); // to every removal question

    QTest::newRow("asked, Yes") << false << int(QMessageBox::Yes);
    QTest::newRow("asked, No") << false << int(QMessageBox::No);
    QTest::newRow("fully automatic, problems answered No") << true << int(QMessageBox::No);
}

void TestJoinedRun::wholeCard()
{
    QFETCH(bool, fullyAutomatic);
    QFETCH(int, answer);

    makeRun(3.0, {"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"});
    for (const QString &empty : {"cam0_logger_14_3.ts", "CAM0_LOGGER_14_4.TS", "cam0_logger_14_7.ts"})
        QVERIFY(writeFile(path(empty), QByteArray()));
    // The unit reaped segments 0 and 1 of this run.
    makeRun(2.0, {"cam1_logger_5_2.ts", "cam1_logger_5_3.ts"});
    // Segment 1 is gone and the last one was cut inside a packet.
    makeRun(3.0, {"cam1_logger_9_0.ts", "cam1_logger_9_2.ts", "cam1_logger_9_3.ts"});
    QVERIFY(writeFile(path("cam1_logger_9_3.ts"), readFile(path("cam1_logger_9_3.ts")) + "X"));
    makeRun(1.0, {"cam2_logger_07_0.ts"});
    // Two names for one segment number; the same bytes, so either joining order gives one result.
    makeRun(1.0, {"cam2_logger_7_5.ts"});
    QVERIFY(QFile::copy(path("cam2_logger_7_5.ts"), path("cam2_logger_7_05.ts")));
    QVERIFY(writeFile(path("notes.txt"), "not a recording"));

    const QStringList before = QDir(card).entryList(QDir::Files);
    MainWindow window;
    window.show();
    if (fullyAutomatic)
        child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    ModalBoxAnswerer answerer;
    for (int question = 0; question < 5; ++question)
        answerer.answerNext(QMessageBox::StandardButton(answer));
    RUN_FOLDER(window, card);

    QList<QString> expectedQuestions;
    if (!fullyAutomatic)
        expectedQuestions << cleanQuestion(0, "12", 3) << cleanQuestion(1, "5", 2);
    expectedQuestions << problemQuestion(1, "9", 3, "1 segment(s) missing and 1 truncated segment(s)");
    if (!fullyAutomatic)
        expectedQuestions << cleanQuestion(2, "07", 1);
    expectedQuestions << problemQuestion(2, "7", 2, "1 duplicate segment(s)");
    QStringList questions;
    for (const auto &box : qAsConst(answerer.seen)) {
        QCOMPARE(box.title, QStringLiteral("Remove Original Segments"));
        QCOMPARE(box.defaultButton, QMessageBox::No);
        questions << box.text;
    }
    QCOMPARE(questions, expectedQuestions);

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
        return QStringLiteral("Completed concatenation: ") + path(joined) + QLatin1Char('\n');
    };
    const QString hyphens(70, QLatin1Char('-'));
    const QString switchLine = fullyAutomatic
        ? QStringLiteral("Fully automatic mode enabled - existing files will be overwritten automatically\n")
        : QString();
    const auto expectedLog = [&](const QStringList &duplicateOrder) {
        return switchLine + hyphens + QStringLiteral("\nProcessing directory: ") + card + QStringLiteral("\n"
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
    if (log != otherOrder)
        QCOMPARE(log, oneOrder);
    QCOMPARE(statusOf(window), QStringLiteral("3 Failures!"));

    // Only a Yes (or Fully Automatic on a clean run) removes, and only that run's non-empty segments.
    QStringList expectedFiles = before;
    const auto forget = [&](bool clean, const QString &prefix) {
        if (answer == QMessageBox::Yes || (fullyAutomatic && clean)) {
            for (const QString &name : before.filter(prefix))
                expectedFiles.removeOne(name);
        }
    };
    forget(true, QStringLiteral("cam0_logger_12_"));
    forget(true, QStringLiteral("cam1_logger_5_"));
    forget(false, QStringLiteral("cam1_logger_9_"));
    forget(true, QStringLiteral("cam2_logger_07_"));
    forget(false, QStringLiteral("cam2_logger_7_"));
    for (const QString &joined : {"cam0_12", "cam1_5", "cam1_9", "cam2_07", "cam2_7"})
        expectedFiles << joined + QStringLiteral(".ts") << joined + QStringLiteral(".mp4");
    QStringList files = QDir(card).entryList(QDir::Files);
    files.sort(Qt::CaseInsensitive);
    expectedFiles.sort(Qt::CaseInsensitive);
    QCOMPARE(files, expectedFiles);

    // Each MP4 plays for as long as the segments it was joined from.
    const QList<QPair<QString, double>> durations{{"cam0_12", 3.0}, {"cam1_5", 2.0}, {"cam2_07", 1.0}};
    for (const auto &expected : durations) {
        const double seconds = probeMedia(path(expected.first + QStringLiteral(".mp4"))).seconds;
        QVERIFY2(qAbs(seconds - expected.second) < 0.15,
                 qPrintable(QStringLiteral("%1: %2 s").arg(expected.first).arg(seconds)));
    }
}

void TestJoinedRun::failedJoinIsNotConverted()
{
    makeRun(2.0, {"cam0_logger_12_0.ts", "cam0_logger_12_1.ts"});
    QVERIFY(writeFile(path("cam0_12.ts"), "joined on an earlier pass"));

    MainWindow window;
    window.show();
    ModalBoxAnswerer answerer({QMessageBox::Yes});
    // The segment disappears after the folder was grouped, while the overwrite question is up.
    answerer.beforeAnswer = [this](QMessageBox *) { QFile::remove(path("cam0_logger_12_1.ts")); };
    RUN_FOLDER(window, card);

    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.first().title, QStringLiteral("Overwrite Permission"));
    const QString log = logOf(window);
    QVERIFY2(log.contains(QStringLiteral("Adding cam0_logger_12_0.ts to output stream\n"
                                         "Failed to concatenate ") + path("cam0_12.ts")
                          + QStringLiteral(" - missing segment cam0_logger_12_1.ts\n")), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("Converting cam0_12.ts")));
    QCOMPARE(window.failedJoins, QStringList{QStringLiteral("cam0_12.ts")});
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    QVERIFY(QFile::exists(path("cam0_logger_12_0.ts")));
    QVERIFY(!QFile::exists(path("cam0_12.ts")));
    QCOMPARE(partialsIn(card), QStringList());
}

QTEST_MAIN(TestJoinedRun)
#include "tst_joinedrun.moc"
