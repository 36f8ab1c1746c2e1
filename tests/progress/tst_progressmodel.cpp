/*
 * Checks the figures and texts that tell how far a run has got: the share of bytes done, the
 * seconds left and the status line built from both. Each test takes a table of plain values and
 * compares one free function's result with the expected one. Elapsed time and file sizes are
 * passed in as arguments, so the tests need neither a clock nor files and share no state. The edge
 * rows hold the limits: no work at all, outputs larger than their source, and estimates that are
 * not possible yet.
 */
#include "progress/progressmodel.h"

#include <QtTest>

// The columns of these two types need a meta type to be stored in a table and fetched again.
Q_DECLARE_METATYPE(QList<StageBytes>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestProgressModel : public QObject
{
    Q_OBJECT

private slots:
    void runFraction_data();
    void runFraction();
    void fileBytesDone_data();
    void fileBytesDone();
    void secondsLeft_data();
    void secondsLeft();
    void timeLeftText_data();
    void timeLeftText();
    void statusText_data();
    void statusText();
};

// Each stage is its total followed by the bytes done. The fraction is the sum of the done bytes
// over the sum of the totals, not the mean of the stages' own fractions.
void TestProgressModel::runFraction_data()
{
    QTest::addColumn<QList<StageBytes>>("stages");
    QTest::addColumn<double>("fraction");

    // With a total of 0 there is nothing to divide by, and the answer is 0, not done.
    QTest::newRow("nothing at all") << QList<StageBytes>{{0, 0}, {0, 0}, {0, 0}} << 0.0;
    // 200 of 400 + 400 + 200 bytes is 0.2; the mean over the three stages would be about 0.17.
    QTest::newRow("half the joins, nothing converted")
        << QList<StageBytes>{{400, 200}, {400, 0}, {200, 0}} << 0.2;
    QTest::newRow("joins done, a quarter converted")
        << QList<StageBytes>{{400, 400}, {400, 100}, {200, 0}} << 0.5;
    QTest::newRow("empty stages weigh nothing") << QList<StageBytes>{{0, 0}, {300, 150}, {0, 0}} << 0.5;
    // 130 is cut to 100, which gives 100 of 200. Uncut it would be 0.65, and a run could pass 1.
    QTest::newRow("an output larger than its source counts as the source")
        << QList<StageBytes>{{0, 0}, {100, 130}, {100, 0}} << 0.5;
    QTest::newRow("all done") << QList<StageBytes>{{10, 10}, {20, 20}, {30, 30}} << 1.0;
}

void TestProgressModel::runFraction()
{
    QFETCH(QList<StageBytes>, stages);
    QFETCH(double, fraction);
    // The leading colons are needed: inside the class the slot of the same name hides the free
    // function. QCOMPARE allows doubles a small relative difference, so rounding does not matter.
    QCOMPARE(::runFraction(stages), fraction);
}

void TestProgressModel::fileBytesDone_data()
{
    QTest::addColumn<qint64>("sourceBytes");
    QTest::addColumn<qint64>("outputBytes");
    QTest::addColumn<qint64>("done");

    // An output of -1 bytes stands for a file that does not exist and must not lower the sum.
    QTest::newRow("not yet there") << qint64(1000) << qint64(-1) << qint64(0);
    QTest::newRow("growing") << qint64(1000) << qint64(370) << qint64(370);
    // A WAV carries a header more than its raw source.
    QTest::newRow("larger than the source") << qint64(1000) << qint64(1044) << qint64(1000);
    // The limit is the source's size, so an output that is all header counts as 0.
    QTest::newRow("empty source") << qint64(0) << qint64(44) << qint64(0);
}

void TestProgressModel::fileBytesDone()
{
    QFETCH(qint64, sourceBytes);
    QFETCH(qint64, outputBytes);
    QFETCH(qint64, done);
    QCOMPARE(::fileBytesDone(sourceBytes, outputBytes), done);
}

void TestProgressModel::secondsLeft_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<std::optional<qint64>>("left");

    // Half is done, but 4999 ms is too short a time to judge the speed by.
    QTest::newRow("too early to tell") << qint64(4999) << 0.5 << std::optional<qint64>();
    // The estimate divides by the fraction, so 0 has to be caught first.
    QTest::newRow("nothing done yet") << qint64(60000) << 0.0 << std::optional<qint64>();
    // A finished run has no time left to tell, which is an empty value and not 0 seconds.
    QTest::newRow("all done") << qint64(60000) << 1.0 << std::optional<qint64>();
    // The rest takes as long per share as the part done: 10 s * 0.75 / 0.25 = 30 s.
    QTest::newRow("a quarter in 10 s") << qint64(10000) << 0.25 << std::optional<qint64>(30);
    // 70 s * 0.63 / 0.37 is 119.2 s, given in whole seconds.
    QTest::newRow("37% in 70 s") << qint64(70000) << 0.37 << std::optional<qint64>(119);
}

void TestProgressModel::secondsLeft()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(double, fraction);
    QFETCH(std::optional<qint64>, left);
    QCOMPARE(::secondsLeft(elapsedMs, fraction), left);
}

// The steps grow with the time, and the rows sit close to where the rounding or the unit changes.
void TestProgressModel::timeLeftText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("0 s") << qint64(0) << QStringLiteral("a few seconds left");
    QTest::newRow("9 s") << qint64(9) << QStringLiteral("a few seconds left");
    QTest::newRow("10 s") << qint64(10) << QStringLiteral("about 10 s left");
    // Seconds go to the nearest ten, with the half rounded up: 44 gives 40, 45 gives 50.
    QTest::newRow("44 s") << qint64(44) << QStringLiteral("about 40 s left");
    QTest::newRow("45 s") << qint64(45) << QStringLiteral("about 50 s left");
    // 55 rounds to 60, which is said as a minute and not as 60 s.
    QTest::newRow("55 s") << qint64(55) << QStringLiteral("about 1 min left");
    QTest::newRow("89 s") << qint64(89) << QStringLiteral("about 1 min left");
    QTest::newRow("119 s") << qint64(119) << QStringLiteral("about 2 min left");
    QTest::newRow("9 min 29 s") << qint64(569) << QStringLiteral("about 9 min left");
    // Above ten minutes the step is five: 12 is nearer to 10, 13 nearer to 15.
    QTest::newRow("12 min") << qint64(720) << QStringLiteral("about 10 min left");
    QTest::newRow("13 min") << qint64(780) << QStringLiteral("about 15 min left");
    QTest::newRow("57 min") << qint64(3420) << QStringLiteral("about 55 min left");
    // 58 rounds to 60 minutes and so changes to hours, while 57 stays at 55.
    QTest::newRow("58 min") << qint64(3480) << QStringLiteral("about 1 h left");
    // Hours go in halves: 1.25 h is rounded up to 1.5, and 2 h 10 min is nearer to 2 than to 2.5.
    QTest::newRow("75 min") << qint64(4500) << QStringLiteral("about 1.5 h left");
    QTest::newRow("2 h 10 min") << qint64(7800) << QStringLiteral("about 2 h left");
    QTest::newRow("2 h 20 min") << qint64(8400) << QStringLiteral("about 2.5 h left");
}

void TestProgressModel::timeLeftText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(::timeLeftText(seconds), text);
}

void TestProgressModel::statusText_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<std::optional<qint64>>("left");
    QTest::addColumn<QString>("text");

    // The percentage is cut, not rounded: 37.5 gives 37.
    QTest::newRow("converting, time known")
        << QStringLiteral("Converting") << QStringLiteral("cam0_12.ts") << QStringLiteral("file") << 4 << 60 << 0.375
        << std::optional<qint64>(119)
        << QStringLiteral("Converting cam0_12.ts \u00b7 file 4 of 60 \u00b7 37% \u00b7 about 2 min left");
    // Without an estimate the last part is left out together with its dot.
    QTest::newRow("joining, time not known yet")
        << QStringLiteral("Joining") << QStringLiteral("cam0_12.ts") << QStringLiteral("run") << 3 << 9 << 0.0
        << std::optional<qint64>() << QStringLiteral("Joining cam0_12.ts \u00b7 run 3 of 9 \u00b7 0%");
    // 100% is for a run that is done, not one that is nearly done.
    QTest::newRow("nearly done")
        << QStringLiteral("Converting") << QStringLiteral("mic_3.raw") << QStringLiteral("file") << 5 << 5 << 0.999
        << std::optional<qint64>(0)
        << QStringLiteral("Converting mic_3.raw \u00b7 file 5 of 5 \u00b7 99% \u00b7 a few seconds left");
    // A source still being recorded outgrows the size it was queued with.
    QTest::newRow("every byte counted, still converting")
        << QStringLiteral("Converting") << QStringLiteral("cam2_7.ts") << QStringLiteral("file") << 3 << 3 << 1.0
        << std::optional<qint64>() << QStringLiteral("Converting cam2_7.ts \u00b7 file 3 of 3 \u00b7 99%");
}

void TestProgressModel::statusText()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(int, number);
    QFETCH(int, count);
    QFETCH(double, fraction);
    QFETCH(std::optional<qint64>, left);
    QFETCH(QString, text);
    QCOMPARE(progressStatusText(action, name, unit, number, count, fraction, left), text);
}

// No application object is made, as these functions need no event loop.
QTEST_APPLESS_MAIN(TestProgressModel)
#include "tst_progressmodel.moc"
