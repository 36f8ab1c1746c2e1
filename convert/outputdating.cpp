/*
 * Remembers, under each source's name, the times its output should carry, and logs what could not
 * be dated. sourceQueued fills an entry, datesFor and creationTimeFor read it, and placed reports
 * on it. The order counts: joined has to come before sourceQueued for the same name, and
 * creationTimeFor before placed, which relies on the verdict stored there.
 */
#include "convert/outputdating.h"

#include <QDateTime>

OutputDating::OutputDating(std::function<void(const QString &)> log)
    : log(std::move(log))
{
}

void OutputDating::joined(const QString &joinedName, qint64 start, const QString &refusal)
{
    joinStarts.insert(joinedName, start);
    noteRefusal(joinedName, refusal);
}

void OutputDating::sourceQueued(const QString &name, const QString &path, const std::function<double()> &seconds)
{
    std::optional<FileTimes> dates = fileTimesOf(path);
    if (!dates) {
        // An entry from an earlier queueing must not outlive a failed read, or the output would
        // get stale dates.
        sources.remove(name);
        return;
    }
    // The joined file is new, but its recording began with its first segment.
    dates->born = joinStarts.contains(name) ? joinStarts.value(name) : recordingStart(*dates, seconds);
    // Every stored entry has born set, which creationTimeFor and placed rely on when they
    // dereference it.
    sources.insert(name, Source{*dates});
}

std::optional<FileTimes> OutputDating::datesFor(const QString &name) const
{
    const auto source = sources.constFind(name);
    if (source == sources.constEnd())
        return std::nullopt;
    return source->dates;
}

QString OutputDating::creationTimeFor(const QString &name)
{
    const auto source = sources.find(name);
    if (source == sources.end())
        return QString();
    const qint64 start = *source->dates.born;
    // File times count in nanoseconds, so the clock's milliseconds are scaled to match.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    source->creationSense = dateSense(start, now);
    return source->creationSense == DateSense::Sensible ? creationTimeText(start) : QString();
}

void OutputDating::placed(const QString &name, const QString &outputName, const QString &refusal)
{
    noteRefusal(outputName, refusal);
    const auto source = sources.constFind(name);
    // An entry that creationTimeFor was never asked about still reads Sensible, so it gets no
    // note.
    if (source == sources.constEnd() || source->creationSense == DateSense::Sensible)
        return;
    const qint64 start = *source->dates.born;
    const bool early = source->creationSense == DateSense::BeforeCards;
    log(QStringLiteral("NOTE: ") + outputName + QStringLiteral(" does not say when it was recorded - the dates of ")
        + name + QStringLiteral(" put the recording's start at ") + logTimeText(start)
        + (early ? QStringLiteral(", before 1980") : QStringLiteral(", more than a day from now"))
        + QStringLiteral(", which cannot be right (was the unit's clock set?). Its file dates are those of ") + name
        + QStringLiteral(" all the same\n"));
}

void OutputDating::noteRefusal(const QString &outputName, const QString &refusal)
{
    // One flag serves joined and placed alike: the first refusal is logged and later ones are
    // dropped. An empty refusal leaves the flag alone.
    if (refusal.isEmpty() || refusalNoted)
        return;
    refusalNoted = true;
    log(QStringLiteral("NOTE: ") + outputName + QStringLiteral(" could not be dated like its recording - ") + refusal
        + QStringLiteral(". This folder's file system does not take file dates (some network and FUSE mounts do "
                         "not), so the outputs of this run may carry the time they were written instead; they are "
                         "complete all the same\n"));
}
