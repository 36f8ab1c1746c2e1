/*
 * Checks how a failed conversion is worded and counted. A table of causes and consequences is run
 * through the free function that builds the log line, then two failures are reported to a
 * ConversionFailures object whose log callback and counter belong to the test. The callback copies
 * the shared counter as each line arrives, which shows whether counting comes before logging.
 */
#include "convert/conversionfailures.h"

#include <QtTest>

class TestConversionFailures : public QObject
{
    Q_OBJECT

private slots:
    void conversionFailureLine_data();
    void conversionFailureLine();
    void fileFailedLogsAndCounts();
};

void TestConversionFailures::conversionFailureLine_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("consequence");
    QTest::addColumn<QString>("line");

    // With both parts empty the line ends after the file name, with no dangling dash.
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

void TestConversionFailures::conversionFailureLine()
{
    QFETCH(QString, cause);
    QFETCH(QString, consequence);
    QFETCH(QString, line);

    // The leading :: is needed: inside this class the plain name means the test slot, which hides
    // the free function.
    QCOMPARE(::conversionFailureLine(QStringLiteral("cam0_44.ts"), cause, consequence), line);
}

void TestConversionFailures::fileFailedLogsAndCounts()
{
    int count = 2; // failures of the run so far, of other kinds
    QStringList logged;
    // Starts at a value the counter cannot reach, so a callback that never ran would show.
    int countWhenLogged = -1;
    ConversionFailures failures(
        [&](const QString &line) {
            logged << line;
            countWhenLogged = count;
        },
        count);

    failures.fileFailed(QStringLiteral("a.raw"), QStringLiteral("ffmpeg: x"), QStringLiteral("the wav holds 0 of 2 bytes of audio"));
    // Leaves out the consequence, so its default has to add nothing to the line.
    failures.fileFailed(QStringLiteral("cam0_1.ts"), QString());

    QCOMPARE(logged, (QStringList{"Failed to convert a.raw - ffmpeg: x - the wav holds 0 of 2 bytes of audio\n",
                                  "Failed to convert cam0_1.ts\n"}));
    // Two earlier failures plus the two reported here make 4; the existing count is added to, not
    // reset.
    QCOMPARE(count, 4);
    // A slot run by the log's event pass already sees the failure counted.
    QCOMPARE(countWhenLogged, 4);
}

QTEST_GUILESS_MAIN(TestConversionFailures)
#include "tst_conversionfailures.moc"
