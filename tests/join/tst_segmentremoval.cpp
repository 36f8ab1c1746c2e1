/*
 * Checks removeSegmentAsJoined, which is to delete a segment only while it is still what was
 * joined. The test writes a segment, stamps it, does to it what the row's since text says, and
 * then asks for the removal. It compares the outcome, the described change and the error, and
 * looks whether the file is still there.
 */
#include "join/segmentremoval.h"

#include "join/segmentstamp.h"
#include "join/writerquestion.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(CheckedRemoval::Outcome)

class TestSegmentRemoval : public QObject
{
    Q_OBJECT

private slots:
    void removal_data();
    void removal();
};

void TestSegmentRemoval::removal_data()
{
    QTest::addColumn<QString>("since");     // what happened to the segment after it was stamped
    QTest::addColumn<CheckedRemoval::Outcome>("outcome");
    QTest::addColumn<QString>("change");

    using Outcome = CheckedRemoval::Outcome;
    QTest::newRow("nothing") << "" << Outcome::Removed << "";
    // The segment starts with 376 bytes and 188 are appended, which makes 564.
    QTest::newRow("appended to") << "append" << Outcome::Changed << "376 bytes then, 564 bytes now";
    QTest::newRow("rewritten at the same size") << "rewrite" << Outcome::Changed << "rewritten at the same size";
    QTest::newRow("removed") << "remove" << Outcome::Changed << "it is gone now";
    // Nothing has changed yet, but a file still open for writing may grow, so it has to stay.
    QTest::newRow("opened for appending") << "hold for appending" << Outcome::Written << "";
    // An open writer decides the outcome even when the size has changed too; the change is still
    // described.
    QTest::newRow("opened for appending, then appended to")
        << "append and hold" << Outcome::Written << "376 bytes then, 564 bytes now";
#ifdef Q_OS_WIN
    // A reader that does not share deletion keeps the file, as it would from any deletion.
    QTest::newRow("opened for reading") << "hold for reading" << Outcome::Failed << "";
#else
    // Here an open reader does not stand in the way of removing the name from the folder.
    QTest::newRow("opened for reading") << "hold for reading" << Outcome::Removed << "";
#endif
}

void TestSegmentRemoval::removal()
{
    QFETCH(QString, since);
    QFETCH(CheckedRemoval::Outcome, outcome);
    QFETCH(QString, change);

    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // A name beyond ASCII, as a card's folder may have.
    const QString name = QStringLiteral("cam0_logger_12_2 \u00e9.ts");
    const QByteArray bytes(376, 'S');
    QVERIFY(writeFile(folder + name, bytes));
    // Stamped before anything happens to the file, since the removal compares against this state.
    const SegmentStamp joined = stampSegments(folder, {name}).first();

    // Lives until the end of the test, so a file left open below is still open during the removal.
    QFile held(folder + name);
    if (since == QLatin1String("append") || since.startsWith(QLatin1String("append and"))) {
        QVERIFY(held.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(held.write(QByteArray(188, 'G')), qint64(188));
        // The handle may stay open, so without a flush the new bytes could sit in its buffer and
        // the size would still read 376.
        QVERIFY(held.flush());
        if (since == QLatin1String("append"))
            held.close();
    } else if (since == QLatin1String("rewrite")) {
        QVERIFY(writeFile(folder + name, QByteArray(376, 'R')));
        QVERIFY(held.open(QIODevice::ReadWrite));
        // Moves the time on by two seconds. The size is the same, and on a coarse clock the
        // rewrite alone might leave the time unchanged.
        QVERIFY(held.setFileTime(joined.modified.addSecs(2), QFileDevice::FileModificationTime));
        held.close();
    } else if (since == QLatin1String("remove")) {
        QVERIFY(QFile::remove(folder + name));
    } else if (since == QLatin1String("hold for appending")) {
        QVERIFY(held.open(QIODevice::WriteOnly | QIODevice::Append));
    } else if (since == QLatin1String("hold for reading")) {
        QVERIFY(held.open(QIODevice::ReadOnly));
    }
    // Asked only for rows that expect a writer to be noticed. Where the system cannot tell, the
    // outcome would differ for no fault of the removal.
    if (outcome == CheckedRemoval::Outcome::Written && askForWriter(folder + name) != WriterProbe::Answer::Writer)
        QSKIP("this file system does not tell of writers");

    const SegmentRemoval removal = removeSegmentAsJoined(folder, joined);
    QCOMPARE(removal.outcome, outcome);
    QCOMPARE(removal.change, change);
    // An error text belongs to Failed alone; a segment kept on purpose carries none.
    QCOMPARE(removal.error.isEmpty(), outcome != CheckedRemoval::Outcome::Failed);
    // The "remove" row ends as Changed although its file is gone, because the test itself deleted
    // it.
    const bool kept = outcome != CheckedRemoval::Outcome::Removed && since != QLatin1String("remove");
    QCOMPARE(QFile::exists(folder + name), kept);
    if (since.startsWith(QLatin1String("hold")) && kept)
        QVERIFY(readFile(folder + name).startsWith(bytes));
}

QTEST_GUILESS_MAIN(TestSegmentRemoval)
#include "tst_segmentremoval.moc"
