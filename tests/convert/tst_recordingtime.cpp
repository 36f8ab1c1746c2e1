/*
 * Checks how the start of a recording is worked out from its file times, how a date is judged
 * believable, and how times are written as text. Times are nanoseconds since 1970 in UTC, held in
 * 64 bits, while playing times are seconds as a double. The current time is passed in as a number,
 * so the results do not depend on the day the tests run.
 */
#include "convert/recordingtime.h"

#include <QtTest>

#include <optional>

// Both types travel through the test table as QVariant, which needs them declared as metatypes.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(DateSense)

namespace {

constexpr qint64 second = 1000000000;

// 2026-05-04 10:00:00 UTC plus the given nanoseconds.
constexpr qint64 mayFourth(qint64 plus = 0)
{
    return Q_INT64_C(1777888800) * second + plus;
}

} // namespace

class TestRecordingTime : public QObject
{
    Q_OBJECT

private slots:
    void recordingStart_data();
    void recordingStart();
    void dateSense_data();
    void dateSense();
    void timeTexts_data();
    void timeTexts();
};

void TestRecordingTime::recordingStart_data()
{
    QTest::addColumn<std::optional<qint64>>("born");
    QTest::addColumn<qint64>("modified");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<bool>("secondsAsked");

    // The recording lasts 90.5 seconds and is last written as it ends, so each row that subtracts
    // the playing time must arrive back at mayFourth().
    const qint64 end = mayFourth(90 * second + 500000000);
    QTest::newRow("born before its end: the recorder's own") << std::optional<qint64>(mayFourth()) << end << 90.5
                                                             << mayFourth() << false;
    // A birth an hour after the last write belongs to the copy, so the start becomes the
    // modification minus 90.5 seconds.
    QTest::newRow("born after its end: copied without its dates")
        << std::optional<qint64>(mayFourth(3600 * second)) << end << 90.5 << mayFourth() << true;
    // An equal birth is refused as well: only one strictly before the modification is taken as the
    // start.
    QTest::newRow("born as it ended: a birth that is the modification (Wine)")
        << std::optional<qint64>(end) << end << 90.5 << mayFourth() << true;
    QTest::newRow("no birth kept") << std::optional<qint64>() << end << 90.5 << mayFourth() << true;
    QTest::newRow("playing time unknown: the end is all there is") << std::optional<qint64>() << end << -1.0 << end
                                                                    << true;
    // One nanosecond must survive the conversion from seconds, so the start is end - 1.
    QTest::newRow("nanoseconds of the playing time count") << std::optional<qint64>() << end << 0.000000001
                                                           << end - 1 << true;
}

void TestRecordingTime::recordingStart()
{
    QFETCH(std::optional<qint64>, born);
    QFETCH(qint64, modified);
    QFETCH(double, seconds);
    QFETCH(qint64, start);
    QFETCH(bool, secondsAsked);

    bool asked = false;
    // The access time is five seconds off the modification, so a start computed from the wrong one
    // of the two would not match.
    const FileTimes times{modified + 5 * second, modified, born};
    QCOMPARE(::recordingStart(times,
                              [&] {
                                  // Records that the playing time was asked for. It is handed over
                                  // as a function so that it need not be read when the birth time
                                  // already settles the start.
                                  asked = true;
                                  return seconds;
                              }),
             start);
    // Reading a recording's playing time costs reads of the card.
    QCOMPARE(asked, secondsAsked);
}

void TestRecordingTime::dateSense_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<DateSense>("sense");

    const qint64 hour = 3600 * second;
    QTest::newRow("0") << qint64(0) << DateSense::BeforeCards;
    QTest::newRow("before 1970") << -hour << DateSense::BeforeCards;
    QTest::newRow("1979-12-31 23:59:59 UTC") << Q_INT64_C(315532799) * second << DateSense::BeforeCards;
    // FAT's first day in a zone east of UTC.
    QTest::newRow("1980-01-01 13:00 UTC") << Q_INT64_C(315579600) * second << DateSense::BeforeCards;
    // The first moment accepted is a full day after FAT's earliest date, which leaves room for
    // local times stored without a zone.
    QTest::newRow("1980-01-02 00:00 UTC") << Q_INT64_C(315619200) * second << DateSense::Sensible;
    QTest::newRow("a recording of May") << mayFourth() << DateSense::Sensible;
    QTest::newRow("now") << mayFourth(400 * 24 * hour) << DateSense::Sensible;
    QTest::newRow("a clock some hours ahead") << mayFourth(400 * 24 * hour + 23 * hour) << DateSense::Sensible;
    // The limit is 24 hours past now: 23 hours ahead still passes, and one nanosecond over the
    // full day does not.
    QTest::newRow("more than a day ahead") << mayFourth(400 * 24 * hour + 24 * hour + 1) << DateSense::InFuture;
    QTest::newRow("2107") << Q_INT64_C(4323283200) * second << DateSense::InFuture;
}

void TestRecordingTime::dateSense()
{
    QFETCH(qint64, time);
    QFETCH(DateSense, sense);

    // The same 400 days as in the rows above; the two must be changed together.
    const qint64 now = mayFourth(400 * 24 * 3600 * second);
    QCOMPARE(::dateSense(time, now), sense);
}

void TestRecordingTime::timeTexts_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("creationTime");
    QTest::addColumn<QString>("logTime");

    QTest::newRow("whole second") << mayFourth() << "2026-05-04T10:00:00Z" << "2026-05-04 10:00:00 UTC";
    QTest::newRow("rounded down, not to the nearest") << mayFourth(999999999) << "2026-05-04T10:00:00Z"
                                                      << "2026-05-04 10:00:00 UTC";
    // Plain integer division would turn -1 ns into second 0 and so into 1970. Rounding down gives
    // the last second of 1969.
    QTest::newRow("rounded down before 1970 too") << qint64(-1) << "1969-12-31T23:59:59Z" << "1969-12-31 23:59:59 UTC";
}

void TestRecordingTime::timeTexts()
{
    QFETCH(qint64, time);
    QFETCH(QString, creationTime);
    QFETCH(QString, logTime);

    QCOMPARE(creationTimeText(time), creationTime);
    QCOMPARE(logTimeText(time), logTime);
}

QTEST_GUILESS_MAIN(TestRecordingTime)
#include "tst_recordingtime.moc"
