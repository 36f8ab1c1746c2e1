/*
 * Checks that file times set while an output is flushed to disk come back unchanged. Each row
 * writes a small file, flushes it through RunFolder with the wanted times, then reads them twice:
 * with fileTimesOf to the nanosecond and through Qt to the millisecond. Birth times are compared
 * with the wanted ones only where the file system lets them be set.
 */
#include "folder/filetimes.h"
#include "folder/runfolder.h"
#include "support/filedates.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(FileTimes)

namespace {

constexpr qint64 second = 1000000000;

// Rounds down, also before 1970, where division alone rounds towards zero. For 100 ns after second
// -14182940 the quotient is -14182939999 with a negative remainder, so one is taken off to reach
// -14182940000.
QDateTime toMilliseconds(qint64 time)
{
    qint64 milliseconds = time / 1000000;
    if (time % 1000000 < 0)
        --milliseconds;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

} // namespace

class TestFileTimes : public QObject
{
    Q_OBJECT

private slots:
    void datedWithItsFlush_data();
    void datedWithItsFlush();
    void missingFileHasNoTimes();
};

void TestFileTimes::datedWithItsFlush_data()
{
    QTest::addColumn<FileTimes>("times");

    // To the 100 ns that Windows keeps.
    QTest::newRow("a recording of May") << FileTimes{Q_INT64_C(1777975200) * second + 123456700,
                                                     Q_INT64_C(1777888800) * second + 987654300,
                                                     Q_INT64_C(1777888710) * second + 500000000};
    QTest::newRow("before 1970") << FileTimes{-Q_INT64_C(14182940) * second + 500000000,
                                              -Q_INT64_C(14182940) * second + 100, -Q_INT64_C(14183000) * second};
    QTest::newRow("far ahead") << FileTimes{Q_INT64_C(4323283200) * second, Q_INT64_C(4323283200) * second,
                                            Q_INT64_C(4323283100) * second};
}

// The times are set through the flush that puts the data on the disk, as a run does.
void TestFileTimes::datedWithItsFlush()
{
    QFETCH(FileTimes, times);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("cam0_12.mp4.partial");
    const QString path = dir.filePath(name);
    QVERIFY(writeFile(path, "an output"));

    const RunFolder folder(dir.path());
    // Starts with text in it, so the comparison with an empty string also proves that flushData
    // clears it when nothing was refused.
    QString refused = QStringLiteral("never said");
    QCOMPARE(folder.flushData(name, &times, &refused), QString());
    QCOMPARE(refused, QString());

    const std::optional<FileTimes> read = fileTimesOf(path);
    // Must stay ahead of the lines that dereference read.
    QVERIFY(read);
    QCOMPARE(read->accessed, times.accessed);
    QCOMPARE(read->modified, times.modified);
    const FileDates seenByQt = fileDatesOf(path);
    QCOMPARE(seenByQt.accessed, toMilliseconds(times.accessed));
    QCOMPARE(seenByQt.modified, toMilliseconds(times.modified));
    // A birth as the system keeps it: on Linux its own, which no call sets.
    QCOMPARE(read->born.has_value(), seenByQt.born.isValid());
    // Whatever birth the system reports, both ways of reading it must agree.
    if (read->born)
        QCOMPARE(toMilliseconds(*read->born), seenByQt.born);
    if (keepsSetBirthTimes(dir.path()))
        QCOMPARE(read->born, times.born);
}

void TestFileTimes::missingFileHasNoTimes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A missing file yields an empty optional, not times of zero.
    QVERIFY(!fileTimesOf(dir.filePath(QStringLiteral("gone.ts"))));
}

QTEST_GUILESS_MAIN(TestFileTimes)
#include "tst_filetimes.moc"
