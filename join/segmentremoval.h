#pragma once

#include "join/checkedremoval.h"

#include <QString>

struct SegmentStamp;

// What became of a segment that was to be removed as it was joined.
struct SegmentRemoval
{
    CheckedRemoval::Outcome outcome = CheckedRemoval::Outcome::Failed;
    // How it differs from when it was joined, as segmentChange says; empty when it does not.
    QString change;
    // The system's reason, when it could not be removed.
    QString error;
    // Where the segment leads, when it is a link: kept, as is what it leads to.
    QString linkTarget;
};

// Removes the segment at folderPath + joined.name, in one step with the check that
// it is still as joined and, where the system can tell, has no writer. folderPath ends in "/".
SegmentRemoval removeSegmentAsJoined(const QString &folderPath, const SegmentStamp &joined);
