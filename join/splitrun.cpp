/*
 * Groups file names into camera runs and checks the numbering of each run. groupSplitFiles has
 * matchSegments pick out and parse the segment names, sorts them with playsBefore and walks the
 * result once, opening a new run whenever the camera or run changes. The walk depends on that
 * sort: it puts the files of a run together, so gaps and duplicates show between neighbours. The
 * functions after it work on a finished run and read no files.
 */
#include "join/splitrun.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 transportPacketSize = 188;

const QRegularExpression &segmentPattern()
{
    // Built once, on first use. The groups are camera, run and sequence, in the order
    // matchSegments reads them.
    static const QRegularExpression pattern(
        QStringLiteral("^cam([0-2])_logger_(\\d+)_(\\d+)\\.ts$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Digit strings by the numbers they write, at any length: 7 before 07 before 12.
bool numberedBefore(const QString &a, const QString &b)
{
    // The last digit is kept even when it is zero, so "000" becomes "0" and not an empty string.
    const auto significant = [](const QString &digits) {
        int zeros = 0;
        while (zeros + 1 < digits.size() && digits.at(zeros) == QLatin1Char('0'))
            ++zeros;
        return digits.midRef(zeros);
    };
    const QStringRef aValue = significant(a);
    const QStringRef bValue = significant(b);
    // Without leading zeros the longer number is the larger: 9 comes before 10. Nothing is
    // converted, so no length can overflow.
    if (aValue.size() != bValue.size())
        return aValue.size() < bValue.size();
    const int byValue = aValue.compare(bValue);
    // Equal values such as 7 and 07 are settled by their full text. Were they equal here, the
    // files of these two runs would mix in the sort and groupSplitFiles would open the same run
    // several times.
    return byValue != 0 ? byValue < 0 : a < b;
}

bool playsBefore(const SegmentFile &a, const SegmentFile &b)
{
    if (a.camera != b.camera)
        return a.camera < b.camera;
    if (a.run != b.run)
        return numberedBefore(a.run, b.run);
    // True when only b is too large, which puts such segments behind the numbered ones of their
    // run.
    if (a.numberTooLarge != b.numberTooLarge)
        return b.numberTooLarge;
    if (a.numberTooLarge)
        return a.fileName < b.fileName;
    return a.sequence < b.sequence;
}

std::vector<SegmentFile> matchSegments(const QStringList &fileNames,
                                       const std::function<qint64(const QString &)> &sizeOf)
{
    std::vector<SegmentFile> segments;
    for (const QString &name : fileNames) {
        if (!isSegmentName(name))
            continue;
        const QRegularExpressionMatch match = segmentPattern().match(name);
        const qint64 size = sizeOf(name);
        SegmentFile segment;
        segment.camera = match.capturedRef(1).toInt();
        segment.run = match.captured(2);
        // A number that does not fit is never read as another one.
        bool fits = false;
        segment.sequence = match.capturedRef(3).toInt(&fits);
        // 2147483647 still fits; for 2147483648 toInt gives 0, so sequence means nothing until
        // this flag has been looked at.
        segment.numberTooLarge = !fits;
        segment.fileName = name;
        segment.truncated = isCutMidPacket(size);
        segment.empty = size == 0;
        segments.push_back(segment);
    }
    return segments;
}

} // namespace

bool isSegmentName(const QString &name)
{
    const QRegularExpressionMatch match = segmentPattern().match(name);
    // $ would also accept a final line feed; a segment name is the whole name.
    return match.hasMatch() && match.capturedEnd() == name.size();
}

bool isCutMidPacket(qint64 size)
{
    // 376 bytes are two whole packets, while 400 leave 24 over. Size 0 is left out because empty
    // segments are counted as missing, not as truncated.
    return size != 0 && size % transportPacketSize != 0;
}

bool operator==(const SplitRun &a, const SplitRun &b)
{
    return a.camera == b.camera && a.run == b.run && a.files == b.files
        && a.missing == b.missing && a.duplicates == b.duplicates
        && a.truncated == b.truncated && a.firstSegment == b.firstSegment
        && a.tooLargeToOrder == b.tooLargeToOrder;
}

bool operator!=(const SplitRun &a, const SplitRun &b)
{
    return !(a == b);
}

QList<SplitRun> groupSplitFiles(const QStringList &fileNames,
                                const std::function<qint64(const QString &)> &sizeOf)
{
    std::vector<SegmentFile> segments = matchSegments(fileNames, sizeOf);
    std::sort(segments.begin(), segments.end(), playsBefore);

    QList<SplitRun> runs;
    // Read only after the first segment of a run, when it holds the number before in that same
    // run.
    qint32 previous = 0;
    for (const SegmentFile &segment : segments) {
        const bool firstOfRun = runs.isEmpty() || runs.last().camera != segment.camera
            || runs.last().run != segment.run;
        if (firstOfRun) {
            SplitRun run;
            run.camera = segment.camera;
            run.run = segment.run;
            // Holds for a run whose segments are all empty; otherwise the first non-empty segment
            // replaces it below.
            run.firstSegment = segment.numberTooLarge ? 0 : segment.sequence;
            runs.append(run);
        }
        // Sorted after the rest of their run, they count in no gap.
        if (segment.numberTooLarge) {
            runs.last().tooLargeToOrder.append(segment.fileName);
            continue;
        }
        // Numbers 4 and then 7 add 7 - 4 - 1 = 2 missing, and 4, 4, 4 add two duplicates. The gap
        // test is done in 64 bits because previous + 1 would overflow at 2147483647.
        if (!firstOfRun && segment.sequence == previous) {
            ++runs.last().duplicates;
        } else if (!firstOfRun && qint64(segment.sequence) > qint64(previous) + 1) {
            runs.last().missing += segment.sequence - previous - 1;
        }
        // Set before empty segments are skipped, so that they are not counted twice: with 4, an
        // empty 5 and 6, missing is 1. If previous stayed at 4, the step to 6 would add another.
        previous = segment.sequence;

        SplitRun &run = runs.last();
        if (segment.empty) {
            ++run.missing;
            continue;
        }
        if (segment.truncated)
            ++run.truncated;
        if (run.files.isEmpty())
            run.firstSegment = segment.sequence;
        run.files.append(segment.fileName);
    }
    return runs;
}

QString joinedFileName(const SplitRun &run)
{
    if (run.files.isEmpty() || run.run.isEmpty() || run.camera < 0)
        return QString();
    // The run is used as written, so 7 and 07 get different outputs. The result has no "_logger_"
    // part, so isSegmentName does not take it for a segment.
    return QStringLiteral("cam%1_%2.ts").arg(QString::number(run.camera), run.run);
}

QList<QStringList> namesDifferingOnlyInCase(const SplitRun &run)
{
    QList<QStringList> groups;
    // Maps a folded name to its index in groups, which keeps the groups in the order of their
    // first names. The indexes hold because groups only grows until the loop is over; single names
    // are dropped afterwards.
    QHash<QString, int> groupByFoldedName;
    for (const QString &name : run.files) {
        const QString folded = name.toCaseFolded();
        const auto group = groupByFoldedName.constFind(folded);
        if (group == groupByFoldedName.constEnd()) {
            groupByFoldedName.insert(folded, groups.size());
            groups.append({name});
        } else {
            groups[group.value()].append(name);
        }
    }
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const QStringList &group) { return group.size() < 2; }),
                 groups.end());
    return groups;
}
