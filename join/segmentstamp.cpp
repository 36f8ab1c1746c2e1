/*
 * Records the existence, size and modification time of segment files and words how two such
 * records differ. A later stamp that equals the earlier one gives an empty text.
 */
#include "join/segmentstamp.h"

#include <QFileInfo>

bool operator==(const SegmentStamp &a, const SegmentStamp &b)
{
    return a.name == b.name && a.exists == b.exists && a.size == b.size && a.modified == b.modified;
}

bool operator!=(const SegmentStamp &a, const SegmentStamp &b)
{
    return !(a == b);
}

QList<SegmentStamp> stampSegments(const QString &folderPath, const QStringList &names)
{
    QList<SegmentStamp> stamps;
    for (const QString &name : names) {
        const QFileInfo info(folderPath + name);
        SegmentStamp stamp;
        stamp.name = name;
        // One look at the file: its size fetches its whole status, which the rest reads.
        const qint64 size = info.size();
        stamp.exists = info.exists();
        // A missing file keeps the default size 0 and an invalid time, so two stamps of the same
        // missing name compare equal.
        if (stamp.exists) {
            stamp.size = size;
            stamp.modified = info.lastModified();
        }
        stamps.append(stamp);
    }
    return stamps;
}

QString segmentChange(const SegmentStamp &joined, const SegmentStamp &now)
{
    if (joined == now)
        return QString();
    if (!now.exists)
        return QStringLiteral("it is gone now");
    // A segment absent when joined reads as 0 bytes then: one of 376 bytes now gives "0 bytes
    // then, 376 bytes now".
    if (!joined.exists || joined.size != now.size) {
        return QString::number(joined.size) + QStringLiteral(" bytes then, ") + QString::number(now.size)
            + QStringLiteral(" bytes now");
    }
    return QStringLiteral("rewritten at the same size");
}
