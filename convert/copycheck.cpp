/*
 * Derives the pictures and sound a copy must carry from a census of the source, then holds the
 * MP4's own sample counts against them.
 */
#include "convert/copycheck.h"

#include "convert/packetcensus.h"

CopyCheck CopyCheck::of(const Mp4Index &mp4, const FileCensus &census, const QString &toolOutput,
                        const QList<ListedStream> &leftOut, bool soundLeftOut)
{
    CopyCheck check;
    check.mp4 = mp4;
    // Without a complete census both counts keep their defaults, so no partial figure is held
    // against the MP4.
    if (!census.complete)
        return check;
    const QList<ListedStream> listed = listedInputStreams(toolOutput);
    check.pictures = pictureCount(census.census, keptVideoPids(listed, leftOut));
    check.sound = soundCount(census.census, keptSoundPids(listed, leftOut, soundLeftOut));
    return check;
}

bool CopyCheck::endedShortOf(double sourceSeconds) const
{
    return endedShortOfSource(pictures, mp4.samples("vide"), sourceSeconds, mp4.readable ? mp4.seconds : -1)
        || !missingSoundText(sound, mp4.samples("soun"), false).isEmpty();
}

QString CopyCheck::missingText() const
{
    // Missing pictures are reported first; sound is looked at only when no pictures are missing.
    const QString missingPictures = missingPicturesText(pictures, mp4.samples("vide"), corruptDropped);
    if (!missingPictures.isEmpty())
        return missingPictures;
    return missingSoundText(sound, mp4.samples("soun"), corruptDropped);
}
