#pragma once

#include "convert/conversionoutput.h"
#include "convert/mp4index.h"
#include "convert/picturecheck.h"

#include <QList>
#include <QString>

struct FileCensus;

// What an MP4's own index holds, against what a copy of its source must carry.
struct CopyCheck
{
    Mp4Index mp4;
    PictureCount pictures;
    SoundCount sound;
    bool corruptDropped = false; // converted again with the source's corrupt packets dropped
    QString givenUpBecause;      // what the tool said when it gave up the first time

    // The streams are those the tool listed in toolOutput, less those left out of the MP4.
    static CopyCheck of(const Mp4Index &mp4, const FileCensus &census, const QString &toolOutput,
                        const QList<ListedStream> &leftOut, bool soundLeftOut);

    // After a conversion that exited with an error: whether the MP4 stops short of
    // a source that goes on, so that converting again without corrupt packets may help.
    bool endedShortOf(double sourceSeconds) const;

    // Why the MP4 may not take its final name for pictures or sound it lacks; empty when it holds them.
    QString missingText() const;
};
