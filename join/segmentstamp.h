#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What a segment file looked like at one moment: enough to tell that it was
// written to, replaced or removed since.
struct SegmentStamp
{
    QString name;
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
};

bool operator==(const SegmentStamp &a, const SegmentStamp &b);
bool operator!=(const SegmentStamp &a, const SegmentStamp &b);

// One stamp per name, in the order given; folderPath ends in "/".
QList<SegmentStamp> stampSegments(const QString &folderPath, const QStringList &names);

// How the segment differs now from when it was joined, for the log; empty when it
// does not. Both stamps are of the same name.
QString segmentChange(const SegmentStamp &joined, const SegmentStamp &now);
