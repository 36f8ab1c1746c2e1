// Reads that fail part-way through a file, made by the fault shim this test is
// started with (LD_PRELOAD): every loop over a file stops and says why.
#include "runfixture.h"
#include "convert/transportstreampackets.h"
#include "join/concatenate.h"
#include "support/mediafixtures.h"
#include "support/scratchcard.h"
#include "support/tracewatch.h"
#include "ui/mainwindow.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <dlfcn.h>

#include <memory>
#include <optional>

using namespace runfixture;

namespace {

// Reads of the named file fail with EIO from byte after on, or end there when endsEarly.
class ReadFault
{
public:
    ReadFault(const QString &name, qint64 after, bool endsEarly)
    {
        qputenv("FAULTSHIM_FILE", name.toUtf8());
        qputenv("FAULTSHIM_AFTER", QByteArray::number(after));
        if (endsEarly)
            qputenv("FAULTSHIM_END", "1");
    }
    ~ReadFault()
    {
        qunsetenv("FAULTSHIM_FILE");
        qunsetenv("FAULTSHIM_AFTER");
        qunsetenv("FAULTSHIM_END");
    }
};

QString expectedFailure(const QString &name, qint64 after, bool endsEarly, qint64 size)
{
    if (endsEarly)
        return name + QStringLiteral(" ended at byte %1 of %2").arg(after).arg(size);
    return QStringLiteral("could not read %1 at byte %2: Input/output error").arg(name).arg(after);
}

} // namespace

class TestReadFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readersStop_data();
    void readersStop();
    void unreadableTableStartFailsOneFile();
    void sourceUnreadableForItsByteCount();

private:
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }

    std::optional<ScratchCard> scratch;
    QString card;
};

void TestReadFaults::initTestCase()
{
    QVERIFY2(::dlsym(RTLD_DEFAULT, "faultshim_loaded"), "start this test with the fault shim in LD_PRELOAD");
}

void TestReadFaults::init()
{
    scratch.emplace(QStringLiteral("SD card"));
    QVERIFY(scratch->isValid());
    card = scratch->card();
}

void TestReadFaults::cleanup()
{
    scratch.reset();
}

void TestReadFaults::readersStop_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<bool>("hasTables"); // a real recording, or bytes without a program table
    QTest::addColumn<qint64>("after");
    QTest::addColumn<bool>("endsEarly");

    // Without a table the scan reads on past its first piece, into the fault.
    QTest::newRow("table scan, fails at the start") << "table scan" << true << qint64(0) << false;
    QTest::newRow("table scan, fails past its first piece") << "table scan" << false << qint64(100000) << false;
    QTest::newRow("table scan, ends early") << "table scan" << false << qint64(100000) << true;
    QTest::newRow("stream byte count, fails mid-file") << "byte count" << true << qint64(50000) << false;
    QTest::newRow("stream byte count, ends early") << "byte count" << true << qint64(50000) << true;
    QTest::newRow("join, fails mid-segment") << "join" << true << qint64(50000) << false;
    QTest::newRow("join, ends early") << "join" << true << qint64(50000) << true;
}

void TestReadFaults::readersStop()
{
    QFETCH(QString, reader);
    QFETCH(bool, hasTables);
    QFETCH(qint64, after);
    QFETCH(bool, endsEarly);

    const QString name = QStringLiteral("cam0_logger_12_1.ts");
    if (hasTables)
        QVERIFY(makeTransportStream(path(name), 6.0));
    else
        QVERIFY(writeFile(path(name), QByteArray(1024 * 1024, '\0')));
    const qint64 size = QFileInfo(path(name)).size();
    QVERIFY2(size > after + 100000, qPrintable(QString::number(size)));
    const QString expected = expectedFailure(name, after, endsEarly, size);
    const ReadFault fault(name, after, endsEarly);

    QString failure;
    if (reader == QLatin1String("table scan")) {
        QVERIFY(!hasOnlyHevcVideo(path(name), &failure));
    } else if (reader == QLatin1String("byte count")) {
        QCOMPARE(fileBytesOfPids(path(name), {0x100, 0x101}, &failure), qint64(-1));
    } else {
        QVERIFY(makeTransportStream(path("cam0_logger_12_0.ts"), 1.0));
        Concatenate worker({QStringLiteral("cam0_logger_12_0.ts"), name}, card + QLatin1Char('/'), path("cam0_12.ts"));
        QSignalSpy failed(&worker, &Concatenate::concatenationFailed);
        worker.start();
        QVERIFY(worker.wait(60000));
        QCOMPARE(failed.count(), 1);
        failure = failed.first().first().toString();
        QCOMPARE(failure, QStringLiteral("Failed to concatenate ") + path("cam0_12.ts") + QStringLiteral(" - ")
                              + expected + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(path("cam0_12.ts")));
        QCOMPARE(partialsIn(card), QStringList());
        return;
    }
    QCOMPARE(failure, expected);
}

// Before, the table scan looped for good on a read that failed and the window froze.
void TestReadFaults::unreadableTableStartFailsOneFile()
{
    QVERIFY(makeTransportStream(path("cam0_12.ts"), 1.0));
    QVERIFY(makeTransportStream(path("cam0_13.ts"), 1.0));
    const ReadFault fault(QStringLiteral("cam0_12.ts"), 0, false);

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);

    const QString log = logOf(window);
    QVERIFY2(log.contains(QStringLiteral("\n*** Converting ts files to mp4 ***\n"
                                         "Failed to convert cam0_12.ts - could not read cam0_12.ts at byte 0: Input/output error\n"
                                         "Converting cam0_13.ts to mp4\n")),
             qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    QVERIFY(!QFile::exists(path("cam0_12.mp4")));
    QVERIFY(QFile::exists(path("cam0_13.mp4")));
    QCOMPARE(partialsIn(card), QStringList());
}

// The sound is left out when a flight_cam WAV lies beside the video, and the
// MP4 is judged against the source's bytes less the sound's: that count reads the
// whole source beside the tool, and here the card fails under it once the tool has started.
void TestReadFaults::sourceUnreadableForItsByteCount()
{
    QVERIFY(makeTransportStream(path("cam0_12.ts"), 10.0));
    QVERIFY(writeFile(path("flight_cam_1.wav"), "RIFF"));
    std::unique_ptr<ReadFault> fault;
    const TraceWatch toolStarted([&](const QString &line) {
        if (line.contains(QStringLiteral("MainWindow::newVideoConversion()")))
            fault = std::make_unique<ReadFault>(QStringLiteral("cam0_12.ts"), 50000, false);
    });

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);

    QVERIFY(fault);
    const QString log = logOf(window);
    QVERIFY2(log.contains(QStringLiteral("Converting cam0_12.ts to mp4\n"
                                         "Failed to convert cam0_12.ts - could not read cam0_12.ts at byte 50000: Input/output error\n")),
             qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    QVERIFY(!QFile::exists(path("cam0_12.mp4")));
    QCOMPARE(partialsIn(card), QStringList());
}

QTEST_MAIN(TestReadFaults)
#include "tst_readfaults.moc"
