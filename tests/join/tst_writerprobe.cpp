#include "join/writerquestion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(WriterProbe::Answer)

class TestWriterProbe : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void survivesWritersOpeningMeanwhile();
};

void TestWriterProbe::answers_data()
{
    QTest::addColumn<QString>("held");  // how this process holds the file while asking
    QTest::addColumn<WriterProbe::Answer>("answer");

    QTest::newRow("closed") << "" << WriterProbe::Answer::NoWriter;
    QTest::newRow("open for reading") << "read" << WriterProbe::Answer::NoWriter;
    QTest::newRow("open for appending") << "append" << WriterProbe::Answer::Writer;
    QTest::newRow("open for reading and writing") << "read and write" << WriterProbe::Answer::Writer;
    QTest::newRow("no such file") << "missing" << WriterProbe::Answer::Unknown;
}

void TestWriterProbe::answers()
{
    QFETCH(QString, held);
    QFETCH(WriterProbe::Answer, answer);

    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A name beyond ASCII, as a card's folder may have.
    const QString path = dir.filePath(QStringLiteral("cam0_logger_12_2 \u00e9.ts"));
    QFile file(path);
    if (held != QLatin1String("missing")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("G"), qint64(1));
        file.close();
    }
    const QMap<QString, QIODevice::OpenMode> modes{{"read", QIODevice::ReadOnly},
                                                   {"append", QIODevice::WriteOnly | QIODevice::Append},
                                                   {"read and write", QIODevice::ReadWrite}};
    if (modes.contains(held))
        QVERIFY(file.open(modes.value(held)));
    QCOMPARE(askForWriter(path), answer);
}

// A writer that opens the file in the instant the question is being asked must
// neither end this process nor be kept waiting, and each answer is one of the two.
void TestWriterProbe::survivesWritersOpeningMeanwhile()
{
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cam0_logger_12_2.ts"));
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));

    std::atomic<bool> stop{false};
    std::atomic<int> opens{0};
    std::thread writer([&] {
        while (!stop) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                ++opens;
        }
    });
    int asked = 0;
    QElapsedTimer clock;
    clock.start();
    int unknown = 0;
    while (asked < 200000 && !clock.hasExpired(5000)) {
        unknown += askForWriter(path) == WriterProbe::Answer::Unknown;
        ++asked;
    }
    stop = true;
    writer.join();
    QCOMPARE(unknown, 0);
    // A writer kept waiting opens a handful of times; one that is not opens hundreds of
    // times even where an open is slow, as under Wine.
    QVERIFY2(opens > 100, qPrintable(QString::number(opens)));
}

QTEST_GUILESS_MAIN(TestWriterProbe)
#include "tst_writerprobe.moc"
