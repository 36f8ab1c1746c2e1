#pragma once

#include "folder/filetimes.h"

#include <QString>

#include <functional>

// When a recording began, judged from its file's times, and how that time is written.
// Times are nanoseconds since 1970-01-01 00:00 UTC, as FileTimes has them.

// The recorder made the file as the recording began and last wrote it as it ended.
// So: its birth, where the file system kept one earlier than its modification. A card
// copied without its dates has a birth after the modification, and one that shows the
// modification as the birth (as Wine does) has the two alike: then the modification
// less the playing time, which seconds gives (asked only then; unknown, below 0, counts as 0).
qint64 recordingStart(const FileTimes &times, const std::function<double()> &seconds);

enum class DateSense { Sensible, BeforeCards, InFuture };

// Whether a recording may have begun at time, judged at now. Before 1980 none did: a
// unit without a clock writes FAT's first day, 1980-01-01 in its own zone, so that day
// counts as before too. Nor more than a day after now: a unit's clock may run hours
// ahead, and its zone differ from the computer's.
DateSense dateSense(qint64 time, qint64 now);

// The creation time as the tool takes it, in whole seconds (all an MP4 holds), rounded
// down: "2026-05-04T09:59:57Z".
QString creationTimeText(qint64 time);

// As the log shows a time: "2026-05-04 09:59:57 UTC".
QString logTimeText(qint64 time);

// The playing time of raw audio (16-bit, 16 kHz, mono) of that many bytes.
double rawAudioSeconds(qint64 bytes);
