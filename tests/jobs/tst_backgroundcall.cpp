/*
 * Checks that work handed to callInBackground runs on a thread other than the caller's and still
 * gives its result back to the caller as a plain return value, with timer events delivered
 * meanwhile.
 */
#include "jobs/backgroundcall.h"

#include <QThread>
#include <QTimer>
#include <QtTest>

class TestBackgroundCall : public QObject
{
    Q_OBJECT

private slots:
    void eventsRunWhileTheWorkTakesItsTime();
};

// A flush that takes its time must not hold the window: its events run meanwhile.
void TestBackgroundCall::eventsRunWhileTheWorkTakesItsTime()
{
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(10);
    const Qt::HANDLE caller = QThread::currentThreadId();
    Qt::HANDLE worker = nullptr;

    const QString result = callInBackground([&worker] {
        worker = QThread::currentThreadId();
        // Long enough for about thirty periods of the 10 ms ticker, while the test asks for one.
        QThread::msleep(300);
        return QStringLiteral("flushed");
    });

    QCOMPARE(result, QStringLiteral("flushed"));
    QVERIFY(worker != caller);
    QVERIFY2(ticks > 0, "the caller's events did not run during the work");
}

QTEST_GUILESS_MAIN(TestBackgroundCall)
#include "tst_backgroundcall.moc"
