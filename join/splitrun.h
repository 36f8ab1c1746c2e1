#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One segment file of a camera run, as read from its name and size.
struct SegmentFile
{
    qint32 camera = 0;
    QString run;
    qint32 sequence = 0;
    bool numberTooLarge = false; // its number does not fit, so it has no place in the order
    QString fileName;
    bool truncated = false;
    bool empty = false;
};

// One camera run: its segments in playing order and what the sequence check found.
struct SplitRun
{
    qint32 camera = 0;
    QString run;          // as written in the names: 7 and 07 are different runs
    QStringList files;    // non-empty segments only, duplicates and truncated ones included
    qint32 missing = 0;   // absent numbers between present segments, plus empty segments
    qint32 duplicates = 0;
    qint32 truncated = 0;
    qint32 firstSegment = 0;
    QStringList tooLargeToOrder; // segments whose numbers do not fit: the run cannot be put in order
};

bool operator==(const SplitRun &a, const SplitRun &b);
bool operator!=(const SplitRun &a, const SplitRun &b);

// True for the name of a segment of a camera run, as the units write them.
bool isSegmentName(const QString &name);

// True for a size that is not a whole number of transport packets, as a file
// cut off or still being written has.
bool isCutMidPacket(qint64 size);

// sizeOf is asked once for every name that is a segment, and never for any other.
QList<SplitRun> groupSplitFiles(const QStringList &fileNames,
                                const std::function<qint64(const QString &)> &sizeOf);

// Empty when the run cannot be named, for example when all its segments are empty.
QString joinedFileName(const SplitRun &run);

// The run's segment names that differ from each other only in letter case, one
// list per spelling that has more than one. A folder put together from two
// cards may hold two different recordings that way; only their bytes tell.
QList<QStringList> namesDifferingOnlyInCase(const SplitRun &run);
