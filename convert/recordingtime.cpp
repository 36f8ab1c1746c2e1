/*
 * Works out when a recording began, whether that moment is plausible, and how to write it. Times
 * are nanoseconds since 1970. Both texts go through utcSecond, so they name the same UTC second.
 */
#include "convert/recordingtime.h"

#include <QDateTime>

#include <cmath>

namespace {

constexpr qint64 nanosecondsPerSecond = 1000000000;
constexpr qint64 oneDay = qint64(24) * 3600 * nanosecondsPerSecond;
// 1980-01-02 00:00 UTC.
constexpr qint64 firstSensible = qint64(315619200) * nanosecondsPerSecond;
constexpr double rawAudioBytesPerSecond = 16000 * 2;

// In whole seconds, rounded down also before 1970.
QDateTime utcSecond(qint64 time)
{
    // Division truncates toward zero: -1.5 s gives -1 with a negative remainder, so one more is
    // taken off to reach -2.
    qint64 seconds = time / nanosecondsPerSecond;
    if (time % nanosecondsPerSecond < 0)
        --seconds;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

qint64 recordingStart(const FileTimes &times, const std::function<double()> &seconds)
{
    if (times.born && *times.born < times.modified)
        return *times.born;
    const double playing = seconds();
    // Written as a negation so that NaN, like 0 or -1, falls back to the modification time.
    if (!(playing > 0))
        return times.modified;
    // A file last modified at 1000 s that plays for 600 s began at 400 s.
    return times.modified - qint64(std::llround(playing * nanosecondsPerSecond));
}

DateSense dateSense(qint64 time, qint64 now)
{
    if (time < firstSensible)
        return DateSense::BeforeCards;
    if (time > now + oneDay)
        return DateSense::InFuture;
    return DateSense::Sensible;
}

QString creationTimeText(qint64 time)
{
    return utcSecond(time).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString logTimeText(qint64 time)
{
    return utcSecond(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
}

double rawAudioSeconds(qint64 bytes)
{
    // The divisor is a double, so fractions survive: 48000 bytes give 1.5 s.
    return bytes / rawAudioBytesPerSecond;
}
