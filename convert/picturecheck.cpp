/*
 * Judges an MP4 by counting: pictures and sound frames found in the source's packets are set
 * against those the MP4 holds. The kept PIDs select which of the census's tallies are summed, and
 * the sums yield a lower limit, which is looser when corrupt packets were dropped. From these come
 * the texts for missing content, the decision to run again and the note on such a run.
 */
#include "convert/picturecheck.h"

#include "convert/mp4verification.h"
#include "convert/packetcensus.h"

QSet<int> keptVideoPids(const QList<ListedStream> &listed, const QList<ListedStream> &leftOut)
{
    QSet<int> pids;
    for (const ListedStream &stream : listed) {
        // A video stream without a PID is skipped, and the others are still counted.
        if (stream.kind == QLatin1String("Video") && stream.pid >= 0 && !leftOut.contains(stream))
            pids << stream.pid;
    }
    return pids;
}

PictureCount pictureCount(const PacketCensus &census, const QSet<int> &videoPids)
{
    PictureCount count;
    for (const int pid : videoPids) {
        const PidTally &tally = census.tally(pid);
        count.inSource += tally.units;
        count.beforeKey += tally.unitsBeforeKey;
        count.damaged += tally.damagedUnits;
    }
    count.known = count.inSource > 0;
    return count;
}

qint64 leastPictures(const PictureCount &count, bool corruptDropped)
{
    // With 200 pictures, 5 before the key and 14 damaged, the limit is 195, or 181 when corrupt
    // packets were dropped.
    return count.inSource - count.beforeKey - (corruptDropped ? count.damaged : 0);
}

QString missingPicturesText(const PictureCount &count, qint64 mp4Pictures, bool corruptDropped)
{
    if (!count.known || mp4Pictures >= leastPictures(count, corruptDropped))
        return QString();
    return QStringLiteral("the mp4 holds ") + QString::number(mp4Pictures) + QStringLiteral(" of the source's ")
        + QString::number(count.inSource) + QStringLiteral(" pictures");
}

QSet<int> keptSoundPids(const QList<ListedStream> &listed, const QList<ListedStream> &leftOut, bool soundLeftOut)
{
    QSet<int> pids;
    if (soundLeftOut)
        return pids;
    for (const ListedStream &stream : listed) {
        // Unlike for video, a negative PID stays in the set: soundCount then gives up instead of
        // returning a partial sum.
        if (stream.kind == QLatin1String("Audio") && !leftOut.contains(stream))
            pids << stream.pid;
    }
    return pids;
}

SoundCount soundCount(const PacketCensus &census, const QSet<int> &soundPids)
{
    SoundCount count;
    // The MP4's sound tracks are counted together, so every stream must be.
    for (const int pid : soundPids) {
        const PidTally &tally = census.tally(pid);
        if (pid < 0 || !tally.framed)
            return SoundCount();
        count.inSource += tally.frames;
        count.damaged += tally.damagedFrames;
    }
    count.known = count.inSource > 0;
    return count;
}

QString missingSoundText(const SoundCount &count, qint64 mp4Frames, bool corruptDropped)
{
    // With the slack of 2, 140 frames of which 10 are damaged need 138 in the MP4, or 128 when
    // corrupt packets were dropped.
    const qint64 least = count.inSource - soundFrameSlack - (corruptDropped ? count.damaged : 0);
    if (!count.known || mp4Frames >= least)
        return QString();
    return QStringLiteral("the mp4 holds ") + QString::number(mp4Frames) + QStringLiteral(" of the source's ")
        + QString::number(count.inSource) + QStringLiteral(" sound frames");
}

bool endedShortOfSource(const PictureCount &count, qint64 mp4Pictures, double sourceSeconds, double mp4Seconds)
{
    // Known picture counts take precedence over the times, and damaged pictures are not excused
    // here.
    if (count.known)
        return mp4Pictures < leastPictures(count, false);
    // A source of 100 s needs 98 s in the MP4. An unknown source time (-1) asks for no second run,
    // but an unknown MP4 time does when the source's is known.
    return sourceSeconds > 0 && mp4Seconds < sourceSeconds * shortDurationRatio;
}

QString corruptDroppedNote(const QString &fileName, const QString &toolReason, const PictureCount &pictures,
                           qint64 mp4Pictures, const SoundCount &sound, qint64 mp4Frames)
{
    QString note = QStringLiteral("NOTE: ") + fileName + QStringLiteral(" - ffmpeg gave up part-way");
    if (!toolReason.isEmpty())
        note += QStringLiteral(" (") + toolReason + QLatin1Char(')');
    note += QStringLiteral(", so it was converted again with its corrupt packets dropped");
    if (pictures.known) {
        // Measured against the limit that excuses no damage: 195 less 181 gives 14. The clamp
        // covers an MP4 that holds more than that limit.
        const qint64 dropped = qMax<qint64>(0, leastPictures(pictures, false) - mp4Pictures);
        // An MP4 with 197 of 200 pictures has 0 dropped by this measure yet does not hold all, so
        // it takes the other wording.
        if (dropped == 0 && mp4Pictures >= pictures.inSource)
            note += QStringLiteral("; the mp4 holds all of the source's ") + QString::number(pictures.inSource)
                + QStringLiteral(" pictures");
        else
            note += QStringLiteral("; the mp4 holds ") + QString::number(mp4Pictures)
                + QStringLiteral(" of the source's ") + QString::number(pictures.inSource)
                + QStringLiteral(" pictures, ") + QString::number(dropped) + QStringLiteral(" dropped as corrupt");
    }
    // The slack does not apply here: even one frame fewer is mentioned.
    const qint64 framesDropped = sound.inSource - mp4Frames;
    if (sound.known && framesDropped > 0)
        note += QStringLiteral(", and ") + QString::number(mp4Frames) + QStringLiteral(" of its ")
            + QString::number(sound.inSource) + QStringLiteral(" sound frames");
    return note + QStringLiteral(" - check the mp4 before deleting anything.\n");
}
