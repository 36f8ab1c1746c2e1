/*
 * Checks two byte comparisons between segments and a file joined from them earlier,
 * earlierJoinIsWithin and segmentsEndJoin. Each table row is written out as real files in a
 * temporary folder, and both functions then run on the same files with the same callback, so one
 * row fixes both answers. The callback's counter is shared by the two calls and has to be set back
 * between them.
 */
#include "join/earlierjoin.h"

#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

class TestEarlierJoin : public QObject
{
    Q_OBJECT

private slots:
    void within_data();
    void within();
};

void TestEarlierJoin::within_data()
{
    QTest::addColumn<QStringList>("segments"); // what each segment holds, in joining order
    QTest::addColumn<QString>("joined");       // what the earlier joined file holds
    QTest::addColumn<int>("repeat");           // each character stands for this many bytes
    QTest::addColumn<bool>("givenUp"); // told to stop once a little has been read
    QTest::addColumn<bool>("within");
    QTest::addColumn<bool>("endsJoin"); // the segments are the end of the joined file

    QTest::newRow("the same segments again") << QStringList{"ab", "cd", "ef"} << "abcdef" << 1 << false << true << true;
    QTest::newRow("more segments than then") << QStringList{"ab", "cd", "ef"} << "abcd" << 1 << false << true << false;
    QTest::newRow("the last one grown since") << QStringList{"ab", "cd", "efgh"} << "abcdef" << 1 << false << true << false;
    // Skipping cd leaves ab and ef, which is abef, so the joined bytes need not be an unbroken
    // stretch of the segments.
    QTest::newRow("one there now that was missing then") << QStringList{"ab", "cd", "ef"} << "abef" << 1 << false << true << false;
    // No bytes at all count as within, yet ab cannot be the end of an empty file.
    QTest::newRow("an empty joined file") << QStringList{"ab"} << "" << 1 << false << true << false;
    QTest::newRow("a later segment alone") << QStringList{"gh"} << "abcdef" << 1 << false << false << false;
    // Both sides hold two bytes, so equal sizes alone must not give a match.
    QTest::newRow("a later segment the size of the join") << QStringList{"cd"} << "ab" << 1 << false << false << false;
    QTest::newRow("the first ones gone") << QStringList{"cd", "ef", "gh"} << "abcdef" << 1 << false << false << false;
    QTest::newRow("the first one again and a later one") << QStringList{"ab", "gh"} << "abcdef" << 1 << false << false << false;
    QTest::newRow("more than all of them") << QStringList{"ab", "cd"} << "abcdx" << 1 << false << false << false;
    QTest::newRow("a segment rewritten since") << QStringList{"ab", "cX", "ef"} << "abcdef" << 1 << false << false << false;
    QTest::newRow("the last byte differs") << QStringList{"ab", "cd"} << "abce" << 1 << false << false << false;
    // Longer than one read, so a match and a difference both span reads.
    QTest::newRow("long segments, the last grown") << QStringList{"ab", "cdef"} << "abcd" << 700000 << false << true << false;
    QTest::newRow("long segments, one missing then") << QStringList{"ab", "cd", "ef"} << "abef" << 700000 << false << true << false;
    // Without the stop these 2800000 equal bytes would give true twice; giving up has to answer
    // false to both questions.
    QTest::newRow("long segments, given up") << QStringList{"ab", "cd"} << "abcd" << 700000 << true << false << false;
    QTest::newRow("long segments, a later one alone") << QStringList{"cd"} << "ab" << 700000 << false << false << false;
    // As a run stopped while it removed the segments of its whole join leaves them.
    QTest::newRow("the first ones removed") << QStringList{"cd", "ef"} << "abcdef" << 1 << false << false << true;
    // Here cd has to be compared from byte 1400000 of the joined file's 2800000.
    QTest::newRow("long segments, the first one removed") << QStringList{"cd"} << "abcd" << 700000 << false << false
                                                          << true;
    QTest::newRow("a removed one's bytes differ at the end") << QStringList{"cd", "ef"} << "abcdeX" << 1 << false
                                                             << false << false;
}

void TestEarlierJoin::within()
{
    QFETCH(QStringList, segments);
    QFETCH(QString, joined);
    QFETCH(int, repeat);
    QFETCH(bool, givenUp);
    QFETCH(bool, within);
    QFETCH(bool, endsJoin);

    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto bytes = [repeat](const QString &text) {
        QByteArray result;
        for (const QChar c : text)
            result += QByteArray(repeat, char(c.toLatin1()));
        return result;
    };
    const QString folder = dir.path() + QLatin1Char('/');
    QStringList names;
    for (int i = 0; i < segments.size(); ++i) {
        // Numbers start at 0 in each row, even where the first segments are gone, so the names
        // give no hint and the bytes must decide.
        names << QStringLiteral("cam0_logger_12_%1.ts").arg(i);
        QVERIFY(writeFile(folder + names.last(), bytes(segments.at(i))));
    }
    QVERIFY(writeFile(folder + QStringLiteral("cam0_12.ts"), bytes(joined)));

    int reads = 0;
    // With givenUp the first call returns true and the second false, as reads goes 1, 2; otherwise
    // || stops early and reads stays 0.
    const auto carryOn = [&reads, givenUp] { return !givenUp || ++reads < 2; };
    QCOMPARE(earlierJoinIsWithin(folder + QStringLiteral("cam0_12.ts"), folder, names, carryOn), within);
    // Without this, the second function in the given-up row would be told to stop at its first
    // call, not its second.
    reads = 0;
    QCOMPARE(segmentsEndJoin(folder + QStringLiteral("cam0_12.ts"), folder, names, carryOn), endsJoin);
}

QTEST_GUILESS_MAIN(TestEarlierJoin)
#include "tst_earlierjoin.moc"
