/*
 * Checks segmentChange, which compares two stamps of a segment and words the difference, or
 * returns an empty text if there is none. The stamps are built by hand, so no files or clocks are
 * involved.
 */
#include "join/segmentstamp.h"

#include <QTest>

namespace {

const QDateTime joinedAt(QDate(2026, 5, 4), QTime(10, 0, 0));

SegmentStamp stamp(bool exists, qint64 size, const QDateTime &modified)
{
    // A segment that does not exist gets a null time, whatever was passed in.
    return SegmentStamp{QStringLiteral("cam0_logger_1_2.ts"), exists, size, exists ? modified : QDateTime()};
}

} // namespace

Q_DECLARE_METATYPE(SegmentStamp)

class TestSegmentStamp : public QObject
{
    Q_OBJECT

private slots:
    void segmentChange_data();
    void segmentChange();
};

void TestSegmentStamp::segmentChange_data()
{
    QTest::addColumn<SegmentStamp>("now");
    QTest::addColumn<QString>("change");

    QTest::newRow("as joined") << stamp(true, 1880, joinedAt) << "";
    QTest::newRow("grown") << stamp(true, 2068, joinedAt.addMSecs(50)) << "1880 bytes then, 2068 bytes now";
    // A coarse clock may not move between two writes; the size still tells.
    QTest::newRow("grown within one clock tick") << stamp(true, 2068, joinedAt) << "1880 bytes then, 2068 bytes now";
    // The size is equal, so only the later time gives the rewrite away.
    QTest::newRow("rewritten in place") << stamp(true, 1880, joinedAt.addSecs(2)) << "rewritten at the same size";
    QTest::newRow("removed") << stamp(false, 0, QDateTime()) << "it is gone now";
}

void TestSegmentStamp::segmentChange()
{
    QFETCH(SegmentStamp, now);
    QFETCH(QString, change);
    // The leading :: is needed, as the test method of the same name hides the free function. Every
    // row is compared with the same 1880-byte stamp.
    QCOMPARE(::segmentChange(stamp(true, 1880, joinedAt), now), change);
}

QTEST_GUILESS_MAIN(TestSegmentStamp)
#include "tst_segmentstamp.moc"
