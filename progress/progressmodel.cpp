/*
 * Turns byte counts into a share done, an estimate of the time left and the wording of the status
 * line. The functions keep no state and build on each other. The share feeds secondsLeft, and both
 * feed progressStatusText, which words the time through timeLeftText.
 */
#include "progress/progressmodel.h"

#include <QtGlobal>

#include <cmath>

namespace {

const QString separator = QStringLiteral(" \u00b7 ");

// Rounded to the nearest step, but never below one step.
qint64 roundedTo(qint64 value, qint64 step)
{
    // Half a step is added before the integer division: 47 with step 10 gives 52 / 10 * 10 = 50,
    // and 44 gives 40.
    return qMax(step, (value + step / 2) / step * step);
}

} // namespace

double runFraction(const QList<StageBytes> &stages)
{
    qint64 total = 0;
    qint64 done = 0;
    for (const StageBytes &stage : stages) {
        // A negative total counts as zero, which also keeps the bounds below in order.
        const qint64 stageTotal = qMax<qint64>(stage.total, 0);
        total += stageTotal;
        done += qBound<qint64>(0, stage.done, stageTotal);
    }
    return total > 0 ? double(done) / double(total) : 0.0;
}

qint64 fileBytesDone(qint64 sourceBytes, qint64 outputBytes)
{
    return qBound<qint64>(0, outputBytes, qMax<qint64>(sourceBytes, 0));
}

std::optional<qint64> secondsLeft(qint64 elapsedMs, double fraction)
{
    if (elapsedMs < estimateAfterMs || fraction <= 0.0 || fraction >= 1.0)
        return std::nullopt;
    // 60000 ms for a quarter of the bytes leaves 60000 * 0.75 / 0.25 / 1000 = 180 s.
    return qint64(std::llround(double(elapsedMs) * (1.0 - fraction) / fraction / 1000.0));
}

QString timeLeftText(qint64 seconds)
{
    if (seconds < 10)
        return QStringLiteral("a few seconds left");
    // From 55 on the tens would round to 60, so the wording changes to minutes.
    if (seconds < 55)
        return QStringLiteral("about %1 s left").arg(roundedTo(seconds, 10));
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 10)
        return QStringLiteral("about %1 min left").arg(qMax<qint64>(minutes, 1));
    if (minutes < 58)
        return QStringLiteral("about %1 min left").arg(roundedTo(minutes, 5));
    // Half hours: "1.5 h" rather than "90 min".
    const qint64 halfHours = roundedTo(minutes, 30) / 30;
    // 95 min rounds to 90, three half hours: odd, so 3 / 2 = 1 is followed by ".5".
    return halfHours % 2 == 0 ? QStringLiteral("about %1 h left").arg(halfHours / 2)
                              : QStringLiteral("about %1.5 h left").arg(halfHours / 2);
}

QString progressStatusText(const QString &action, const QString &name, const QString &unit, int number,
                           int count, double fraction, std::optional<qint64> secondsLeft)
{
    const int percent = qMin(99, int(std::floor(qBound(0.0, fraction, 1.0) * 100.0)));
    QString text = action + QLatin1Char(' ') + name + separator + unit + QLatin1Char(' ') + QString::number(number)
        + QStringLiteral(" of ") + QString::number(count) + separator + QString::number(percent)
        + QLatin1Char('%');
    if (secondsLeft)
        text += separator + timeLeftText(*secondsLeft);
    return text;
}
