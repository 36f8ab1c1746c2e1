/*
 * Raises real signals in the test's own process and checks that StopSignals passes them on through
 * the event loop, and that the handling found before it returns once it is destroyed.
 */
#include "cli/stopsignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

class TestStopSignals : public QObject
{
    Q_OBJECT

private slots:
    void toldByTheEventLoop_data();
    void toldByTheEventLoop();
    void handlingBeforeComesBack();
};

void TestStopSignals::toldByTheEventLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << SIGINT;
    QTest::newRow("terminated") << SIGTERM;
}

void TestStopSignals::toldByTheEventLoop()
{
    QFETCH(int, signal);
    StopSignals stopSignals;
    QSignalSpy stop(&stopSignals, &StopSignals::stopRequested);
    // raise() returns only after the handler has run, so a count still at 0 shows that the handler
    // itself emitted nothing.
    QCOMPARE(std::raise(signal), 0);
    // Not from within the handler: only once the event loop runs.
    QCOMPARE(stop.count(), 0);
    QVERIFY(stop.wait());
    QCOMPARE(stop.count(), 1);
}

void TestStopSignals::handlingBeforeComesBack()
{
    struct sigaction before {};
    // With no new action given, sigaction() only reports the current one.
    QCOMPARE(sigaction(SIGINT, nullptr, &before), 0);
    {
        StopSignals stopSignals;
        struct sigaction during {};
        QCOMPARE(sigaction(SIGINT, nullptr, &during), 0);
        QVERIFY(during.sa_handler != before.sa_handler);
    }
    struct sigaction after {};
    QCOMPARE(sigaction(SIGINT, nullptr, &after), 0);
    QVERIFY(after.sa_handler == before.sa_handler);
}

QTEST_GUILESS_MAIN(TestStopSignals)
#include "tst_stopsignals.moc"
