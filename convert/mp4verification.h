#pragma once

#include <QString>

class StopGuard;

enum class ConversionVerdict {
    Good = 0,
    Unusable = 1,   // no playing time at all
    Incomplete = 2, // claims the full playing time but holds too few bytes
    Short = 3       // kept, but plays clearly less than the source claims
};

// Output/source playing time at or above this counts as the full duration.
constexpr double fullDurationRatio = 0.9;
// Output/source bytes below this means most of the video is missing.
constexpr double byteShareLimit = 0.5;
// Output playing time below this share of the source's is worth a note.
constexpr double shortDurationRatio = 0.98;

constexpr int probeStartTimeoutMs = 5000;
constexpr int probeRunTimeoutMs = 30000;
constexpr int probeKillGraceMs = 2000;

// Only tests shorten these; the application always probes with the defaults.
struct ProbeLimits
{
    int startMs = probeStartTimeoutMs;
    int runMs = probeRunTimeoutMs;
    int killGraceMs = probeKillGraceMs;
};

// The part of a source that its MP4 was meant to keep.
struct KeptSource
{
    qint64 bytes = 0;
    double seconds = -1; // the time its kept streams span; -1 when all were kept or it is unknown
    QString readFailure; // why the source could not be read to its end, if so
};

// The source's playing time to judge the MP4 by: the time its kept streams span
// where that is known and shorter than what the tool reports for the whole source.
double keptSourceSeconds(double probedSeconds, double keptSeconds);

// The playing time in seconds that the conversion tool reports for path, or -1.
// Waits in a local event loop, so other slots may run before it returns. Once
// stop is stopping, it starts no tool, and a stop ends the wait with -1.
double probeDuration(const QString &path, const ProbeLimits &limits = ProbeLimits(),
                     const StopGuard *stop = nullptr);

// A playing time as the tool prints it in its "Duration:" line: in hundredths of a
// second, rounded, so that a verdict and its note read as the tool's probe would.
double secondsAsTheToolPrints(double seconds);

// Seconds from the tool's "Duration:" line, or -1 when there is none (N/A included).
double parseDuration(const QString &toolOutput);

ConversionVerdict classifyConversion(qint64 sourceBytes, double sourceSeconds,
                                     qint64 outputBytes, double outputSeconds);

// Truncated percentage of the source's bytes that the output holds.
qint64 sourceBytePercent(qint64 outputBytes, qint64 sourceBytes);

// What a rejected MP4's verdict says of it, for its failure line; empty for Good and Short.
QString rejectionText(ConversionVerdict verdict, qint64 sourceBytes, qint64 outputBytes);

// The note on a Short MP4; empty when its two figures cannot be told apart.
// fileName is the bare source name.
QString shortNoteLine(const QString &fileName, double sourceSeconds, double outputSeconds);
