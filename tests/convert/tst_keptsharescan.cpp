#include "convert/keptsharescan.h"
#include "convert/streamtimespan.h"
#include "convert/transportstreampackets.h"
#include "jobs/stopguard.h"
#include "support/mediafixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestKeptShareScan : public QObject
{
    Q_OBJECT

private slots:
    void measuresWhatTheScansMeasure();
    void stopLeavesNothingMeasured_data();
    void stopLeavesNothingMeasured();

private:
    QTemporaryDir scratch;
};

void TestKeptShareScan::measuresWhatTheScansMeasure()
{
    QVERIFY(scratch.isValid());
    const QString source = scratch.filePath(QStringLiteral("cam0_1.ts"));
    QVERIFY(makeTransportStream(source, 2.0));
    const QSet<int> audio{0x101};
    const QSet<int> video{0x100};

    const StopGuard running;
    KeptShareScan scan(source, audio, video);
    const KeptStreams measured = scan.run(running);

    QVERIFY(measured.leftOutBytes > 0);
    QCOMPARE(measured.leftOutBytes, fileBytesOfPids(source, audio));
    QVERIFY(measured.seconds > 1.5);
    QCOMPARE(measured.seconds, pidsTimeSpanSeconds(source, video));
}

void TestKeptShareScan::stopLeavesNothingMeasured_data()
{
    QTest::addColumn<bool>("stoppedBefore"); // else the stop comes once the wait has begun

    QTest::newRow("stop during the scan") << false;
    QTest::newRow("stop before the scan") << true;
}

// A source far too big to be read before the stop: the wait returns with
// nothing known instead of a count of part of the file.
void TestKeptShareScan::stopLeavesNothingMeasured()
{
    QFETCH(bool, stoppedBefore);
    QVERIFY(scratch.isValid());
    const QString source = scratch.filePath(QStringLiteral("big.ts"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(qint64(1) << 30)); // sparse: takes no room on disk
    file.close();

    StopGuard stop;
    if (stoppedBefore)
        stop.stop();
    else
        QTimer::singleShot(0, &stop, &StopGuard::stop);
    KeptShareScan scan(source, {0x101}, {0x100});
    const KeptStreams measured = scan.run(stop);

    QVERIFY(stop.isStopping());
    QCOMPARE(measured.leftOutBytes, qint64(-1));
    QCOMPARE(measured.seconds, -1.0);
}

QTEST_GUILESS_MAIN(TestKeptShareScan)
#include "tst_keptsharescan.moc"
