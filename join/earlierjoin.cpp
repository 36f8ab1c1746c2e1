#include "join/earlierjoin.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 chunkBytes = 1 << 20;

enum class Match {
    Whole,            // the whole segment is next in the joined file
    ToJoinedEnd,      // the joined file ends inside the segment, all of it matching
    Differs,          // or cannot be read
};

Match matchAt(QFile &joined, const QString &segmentPath, const std::function<bool()> &carryOn)
{
    QFile segment(segmentPath);
    if (!segment.open(QIODevice::ReadOnly))
        return Match::Differs;
    for (;;) {
        const QByteArray expected = segment.read(chunkBytes);
        // A read that fails or gives nothing before the end proves nothing.
        if (expected.isEmpty())
            return segment.atEnd() ? Match::Whole : Match::Differs;
        const QByteArray found = joined.read(expected.size());
        if (found != expected.left(found.size()))
            return Match::Differs;
        if (found.size() < expected.size())
            return joined.atEnd() ? Match::ToJoinedEnd : Match::Differs;
        if (carryOn && !carryOn())
            return Match::Differs;
    }
}

} // namespace

bool earlierJoinIsWithin(const QString &joinedPath, const QString &folderPath, const QStringList &segments,
                         const std::function<bool()> &carryOn)
{
    QFile joined(joinedPath);
    if (!joined.open(QIODevice::ReadOnly))
        return false;
    for (const QString &name : segments) {
        if (joined.atEnd())
            return true;
        const qint64 at = joined.pos();
        const Match match = matchAt(joined, folderPath + name, carryOn);
        if (match == Match::ToJoinedEnd)
            return true;
        if (carryOn && !carryOn())
            return false;
        // A segment that was not there for the earlier join.
        if (match == Match::Differs && !joined.seek(at))
            return false;
    }
    return joined.atEnd();
}

bool segmentsEndJoin(const QString &joinedPath, const QString &folderPath, const QStringList &segments,
                     const std::function<bool()> &carryOn)
{
    QFile joined(joinedPath);
    if (segments.isEmpty() || !joined.open(QIODevice::ReadOnly))
        return false;
    qint64 segmentBytes = 0;
    for (const QString &name : segments)
        segmentBytes += QFileInfo(folderPath + name).size();
    if (segmentBytes == 0 || segmentBytes > joined.size() || !joined.seek(joined.size() - segmentBytes))
        return false;
    for (const QString &name : segments) {
        if (matchAt(joined, folderPath + name, carryOn) != Match::Whole)
            return false;
    }
    return joined.atEnd();
}
