#include "convert/mp4verification.h"

#include "jobs/conversiontool.h"
#include "jobs/stopguard.h"

#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int maxNotePlaces = 3;

// Owns the probe's process and makes sure no tool outlives the call, whichever way it returns.
class ProbeProcess
{
public:
    ProbeProcess(int graceMs, const StopGuard *stop)
        : killGraceMs(graceMs)
        , stop(stop)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::started, &process, [this] { started = true; });
        // Where start() itself reports the failure, no later signal would end the wait.
        QObject::connect(&process, &QProcess::errorOccurred, &process, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                failedToStart = true;
        });
        QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                         &process, [this] { finished = true; });
    }

    ~ProbeProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        // A killed process ends at once; blocking here also works while the application quits.
        process.waitForFinished(killGraceMs);
    }

    ProbeProcess(const ProbeProcess &) = delete;
    ProbeProcess &operator=(const ProbeProcess &) = delete;

    void start(const QString &path)
    {
        process.start(conversionToolPath(),
                      {QStringLiteral("-hide_banner"), QStringLiteral("-i"), path},
                      QIODevice::ReadWrite);
    }

    bool waitForStarted(int timeoutMs) { return waitInLocalLoop(started, timeoutMs); }
    bool waitForFinished(int timeoutMs) { return waitInLocalLoop(finished, timeoutMs); }
    QString output() { return QString::fromLocal8Bit(process.readAll()); }

private:
    // Keeps the caller's window painting and answering while the tool works. Also
    // returns early, with reached still false, on a stop or when the loop is told
    // to quit from outside.
    bool waitInLocalLoop(const bool &reached, int timeoutMs)
    {
        if (reached)
            return true;
        if (failedToStart)
            return false;
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::stateChanged, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        deadline.start(timeoutMs);
        if (stop)
            return stop->wait(loop) && reached;
        loop.exec();
        return reached;
    }

    const int killGraceMs;
    const StopGuard *const stop;
    bool started = false;
    bool finished = false;
    bool failedToStart = false;
    QProcess process;
};

} // namespace

double probeDuration(const QString &path, const ProbeLimits &limits, const StopGuard *stop)
{
    if (stop && stop->isStopping())
        return -1;
    ProbeProcess probe(limits.killGraceMs, stop);
    probe.start(path);
    if (!probe.waitForStarted(limits.startMs))
        return -1;
    if (!probe.waitForFinished(limits.runMs))
        return -1;
    return parseDuration(probe.output());
}

double keptSourceSeconds(double probedSeconds, double keptSeconds)
{
    // A span of our own reading never lengthens what the tool saw.
    if (probedSeconds <= 0 || keptSeconds <= 0)
        return probedSeconds;
    return std::min(probedSeconds, keptSeconds);
}

double secondsAsTheToolPrints(double seconds)
{
    if (seconds <= 0)
        return seconds;
    // The tool keeps microseconds and prints them rounded to hundredths.
    const qint64 microseconds = qint64(std::llround(seconds * 1e6));
    return double((microseconds + 5000) / 10000) / 100.0;
}

double parseDuration(const QString &toolOutput)
{
    // Only a line that starts with the label is the tool's own: text from inside
    // the file comes after a metadata key. The first such line decides, N/A included.
    static const QRegularExpression durationLine(QStringLiteral("^[ \\t]*Duration:([^\\r\\n]*)"),
                                                 QRegularExpression::MultilineOption);
    static const QRegularExpression durationValue(
        QStringLiteral("^\\s*(\\d+):(\\d{2}):(\\d{2})(?:\\.(\\d+))?"));
    const QRegularExpressionMatch line = durationLine.match(toolOutput);
    if (!line.hasMatch())
        return -1;
    const QRegularExpressionMatch match = durationValue.match(line.captured(1));
    if (!match.hasMatch())
        return -1;
    const double hours = match.captured(1).toDouble();
    const double minutes = match.captured(2).toDouble();
    const double seconds = match.captured(3).toDouble();
    const QString fractionDigits = match.captured(4);
    // The digits are a decimal fraction: "045" is 0.045, not 0.45.
    const double fraction = fractionDigits.isEmpty()
        ? 0.0
        : fractionDigits.toDouble() / std::pow(10.0, fractionDigits.size());
    return ((hours * 3600 + minutes * 60) + seconds) + fraction;
}

ConversionVerdict classifyConversion(qint64 sourceBytes, double sourceSeconds,
                                     qint64 outputBytes, double outputSeconds)
{
    if (outputSeconds <= 0)
        return ConversionVerdict::Unusable;
    if (sourceSeconds <= 0)
        return ConversionVerdict::Good;
    if (sourceBytes > 0 && outputBytes > 0
        && outputSeconds / sourceSeconds >= fullDurationRatio
        && double(outputBytes) / double(sourceBytes) < byteShareLimit)
        return ConversionVerdict::Incomplete;
    if (outputSeconds < sourceSeconds * shortDurationRatio)
        return ConversionVerdict::Short;
    return ConversionVerdict::Good;
}

qint64 sourceBytePercent(qint64 outputBytes, qint64 sourceBytes)
{
    return (outputBytes * 100) / (sourceBytes > 0 ? sourceBytes : 1);
}

QString rejectionText(ConversionVerdict verdict, qint64 sourceBytes, qint64 outputBytes)
{
    switch (verdict) {
    case ConversionVerdict::Unusable:
        return QStringLiteral("the mp4 has no playable duration and is unusable");
    case ConversionVerdict::Incomplete:
        return QStringLiteral("the mp4 claims the full duration but holds only ")
            + QString::number(sourceBytePercent(outputBytes, sourceBytes))
            + QStringLiteral("% of the source bytes, so most of the video is missing");
    case ConversionVerdict::Good:
    case ConversionVerdict::Short:
        break;
    }
    return QString();
}

QString shortNoteLine(const QString &fileName, double sourceSeconds, double outputSeconds)
{
    // Whole seconds, unless they would read the same: then as many places as tell
    // them apart, and no note at all for a difference too small to show.
    int places = 0;
    while (QString::number(outputSeconds, 'f', places) == QString::number(sourceSeconds, 'f', places)) {
        if (++places > maxNotePlaces)
            return QString();
    }
    return QStringLiteral("NOTE: ") + fileName + QStringLiteral(" yielded ")
        + QString::number(outputSeconds, 'f', places)
        + QStringLiteral("s of video from a source advertising ")
        + QString::number(sourceSeconds, 'f', places)
        + QStringLiteral("s. Usually the source is damaged past that point and this is all "
                         "there was to recover - check the mp4 before deleting anything.\n");
}
