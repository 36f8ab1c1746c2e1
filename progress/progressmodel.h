#pragma once

#include <QList>
#include <QString>

#include <optional>

// The arithmetic of a run's progress: bytes, shares, time left and their wording.
// Kept free of widgets and files so every rule can be checked by table.

// One stage's bytes: joining, converting video or converting audio.
struct StageBytes
{
    qint64 total = 0;
    qint64 done = 0;

    bool operator==(const StageBytes &other) const { return total == other.total && done == other.done; }
};

// The run's share done, 0 to 1, over all its stages; done bytes beyond a stage's
// total count as its total. A run with no bytes at all has nothing done yet.
double runFraction(const QList<StageBytes> &stages);

// What a growing output says of its source's bytes: never more than the source.
qint64 fileBytesDone(qint64 sourceBytes, qint64 outputBytes);

// Time left in seconds at a steady pace, or nothing while it cannot be told yet:
// too little time gone, nothing done, or nothing left.
std::optional<qint64> secondsLeft(qint64 elapsedMs, double fraction);

// The least time of work before a time left is given.
constexpr qint64 estimateAfterMs = 5000;

// A time left rounded as people say it: "a few seconds left", "about 40 s left",
// "about 2 min left", "about 25 min left", "about 1.5 h left".
QString timeLeftText(qint64 seconds);

// "Converting cam0_12.ts · file 4 of 60 · 37% · about 2 min left". The text names
// work still under way, so its percentage is cut down and stops at 99%, even when
// a source that still grows makes all its bytes look done; the end clears it.
QString progressStatusText(const QString &action, const QString &name, const QString &unit, int number,
                           int count, double fraction, std::optional<qint64> secondsLeft);
