#pragma once

#include "convert/recordingtime.h"
#include "folder/filetimes.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// The dates one run gives its outputs. Each is dated like its recording: its source's
// access and modification times, and, where the system lets a creation time be set
// (Windows), made when the recording began; each MP4 also says inside when that was.
// A date never fails a file: what cannot be dated is noted and left as it is.
class OutputDating
{
public:
    // log receives the notes.
    explicit OutputDating(std::function<void(const QString &)> log);

    // A joined file of this run, whose first segment's recording began at start;
    // refusal is why the joined file could not be dated, if so.
    void joined(const QString &joinedName, qint64 start, const QString &refusal);

    // Takes a source's dates, before anything of the run's reads it (a read moves
    // its access time on). seconds gives its playing time, asked only when its birth
    // does not tell when it began (see recordingStart).
    void sourceQueued(const QString &name, const QString &path, const std::function<double()> &seconds);

    // The dates for the output of the source name; nothing when none were taken.
    std::optional<FileTimes> datesFor(const QString &name) const;

    // For the MP4 of name: its creation time as the tool takes it, or empty when
    // there is none, or none that makes sense (noted once the MP4 is in place).
    QString creationTimeFor(const QString &name);

    // The output of name took its final name; refusal is why it could not be dated, if so.
    void placed(const QString &name, const QString &outputName, const QString &refusal);

private:
    struct Source
    {
        FileTimes dates; // born: when the recording began
        // Why the MP4 carries no creation time, once it was asked for one.
        DateSense creationSense = DateSense::Sensible;
    };

    void noteRefusal(const QString &outputName, const QString &refusal);

    std::function<void(const QString &)> log;
    QHash<QString, Source> sources;    // by bare source name
    QHash<QString, qint64> joinStarts; // by bare joined name
    bool refusalNoted = false;
};
