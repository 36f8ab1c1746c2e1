#include "convert/mp4index.h"

#include <QFile>
#include <QtEndian>

#include <limits>

namespace {

// A moov this big would describe far more samples than any recording has.
constexpr qint64 largestMovieBox = qint64(256) << 20;

constexpr quint32 boxType(const char (&name)[5])
{
    return quint32(uchar(name[0])) << 24 | quint32(uchar(name[1])) << 16 | quint32(uchar(name[2])) << 8
           | quint32(uchar(name[3]));
}

// Null when all is well, else one of the few words below.
using Problem = const char *;

constexpr char noMovieBox[] = "no moov box";
constexpr char cutShort[] = "cut short";
constexpr char largerThanParent[] = "box larger than its parent";
constexpr char invalidSize[] = "invalid box size";
constexpr char tooShort[] = "box too short for its fields";
constexpr char tableTooLong[] = "table larger than its box";
constexpr char unknownVersion[] = "unknown box version";
constexpr char compactSizes[] = "compact sample sizes";
constexpr char badChunkRuns[] = "chunk runs out of order";
constexpr char unplacedSamples[] = "samples without a chunk";
constexpr char samplesPastEnd[] = "samples beyond the end of the file";
constexpr char sizesTooLarge[] = "sample sizes too large";
constexpr char movieTooLarge[] = "moov box too large";
constexpr char twoMovieBoxes[] = "more than one moov box";
constexpr char notRead[] = "could not be read";

quint32 be32(const uchar *at)
{
    return qFromBigEndian<quint32>(at);
}

quint64 be64(const uchar *at)
{
    return qFromBigEndian<quint64>(at);
}

struct Span
{
    const uchar *data = nullptr; // null for a box that is not there
    qint64 size = 0;
};

struct BoxHeader
{
    quint32 type = 0;
    qint64 headerBytes = 0;
    qint64 size = 0; // header included, a size of 0 resolved
};

enum class Fit { Whole, Cut, Invalid };

// How the box whose first `available` bytes lie at `at` fits into the `room` bytes
// left of whatever holds it.
Fit measureBox(const uchar *at, qint64 available, qint64 room, BoxHeader &box)
{
    if (available < 8)
        return Fit::Cut;
    quint64 size = be32(at);
    box.type = be32(at + 4);
    box.headerBytes = 8;
    if (size == 1) {
        if (available < 16)
            return Fit::Cut;
        size = be64(at + 8);
        box.headerBytes = 16;
    } else if (size == 0) {
        size = quint64(room);
    }
    if (size < quint64(box.headerBytes))
        return Fit::Invalid;
    if (size > quint64(room))
        return Fit::Cut;
    box.size = qint64(size);
    return Fit::Whole;
}

Problem fitProblem(Fit fit, Problem whenCut)
{
    return fit == Fit::Whole ? nullptr : fit == Fit::Cut ? whenCut : invalidSize;
}

// Calls visit(type, body) for each box in parent, until one of them returns a problem.
template <typename Visit>
Problem forEachChild(const Span parent, Visit &&visit)
{
    for (qint64 at = 0; at < parent.size;) {
        const qint64 left = parent.size - at;
        BoxHeader box;
        if (const Problem problem = fitProblem(measureBox(parent.data + at, left, left, box), largerThanParent))
            return problem;
        const Span body{parent.data + at + box.headerBytes, box.size - box.headerBytes};
        if (const Problem problem = visit(box.type, body))
            return problem;
        at += box.size;
    }
    return nullptr;
}

// mvhd and mdhd start alike: version and flags, two times, the timescale, the duration.
Problem readTimes(const Span body, quint32 &timescale, quint64 &duration)
{
    if (body.size < 4)
        return tooShort;
    switch (body.data[0]) {
    case 0:
        if (body.size < 20)
            return tooShort;
        timescale = be32(body.data + 12);
        duration = be32(body.data + 16);
        return nullptr;
    case 1:
        if (body.size < 32)
            return tooShort;
        timescale = be32(body.data + 20);
        duration = be64(body.data + 24);
        return nullptr;
    default:
        return unknownVersion;
    }
}

Problem readHandler(const Span body, QByteArray &handler)
{
    if (body.size < 12)
        return tooShort;
    handler = QByteArray(reinterpret_cast<const char *>(body.data + 8), 4);
    return nullptr;
}

struct Table
{
    const uchar *entries = nullptr;
    qint64 count = 0;
};

// A full box's table: a 32-bit entry count at countAt, the entries right after it.
// entryBytes 0 for a count that stands for entries the box does not hold.
Problem readTable(const Span body, qint64 countAt, qint64 entryBytes, Table &table)
{
    if (body.size < countAt + 4)
        return tooShort;
    table.count = be32(body.data + countAt);
    table.entries = body.data + countAt + 4;
    // A count is believed only as far as the box's own bytes bear it out.
    if (entryBytes > 0 && table.count > (body.size - countAt - 4) / entryBytes)
        return tableTooLong;
    return nullptr;
}

struct SampleTables
{
    Span sizes;        // stsz
    Span chunkRuns;    // stsc
    Span chunkOffsets; // stco or co64
    qint64 offsetBytes = 4;
    bool compactSizes = false;
};

// Counts the track's samples and finds where the last of them ends. It goes chunk by
// chunk and, for sizes that vary, sample by sample: only through entries the tables
// really hold, whatever a count says.
Problem placeSamples(const SampleTables &tables, qint64 fileSize, Mp4Track &track)
{
    if (!tables.sizes.data)
        return tables.compactSizes ? compactSizes : nullptr;
    if (tables.sizes.size < 8)
        return tooShort;
    const quint32 sampleSize = be32(tables.sizes.data + 4);
    Table sizes;
    Table runs;
    Table offsets;
    Problem problem = readTable(tables.sizes, 8, sampleSize ? 0 : 4, sizes);
    if (!problem && tables.chunkRuns.data)
        problem = readTable(tables.chunkRuns, 4, 12, runs);
    if (!problem && tables.chunkOffsets.data)
        problem = readTable(tables.chunkOffsets, 4, tables.offsetBytes, offsets);
    if (problem)
        return problem;

    const quint64 fileBytes = quint64(qMax<qint64>(fileSize, 0));
    // Neither sum can wrap: fewer than 2^32 samples of fewer than 2^32 bytes each.
    quint64 totalBytes = 0;
    qint64 placed = 0;
    for (qint64 run = 0; run < runs.count && placed < sizes.count; ++run) {
        const uchar *entry = runs.entries + 12 * run;
        const qint64 firstChunk = be32(entry);
        const qint64 perChunk = be32(entry + 4);
        const bool lastRun = run + 1 == runs.count;
        const qint64 nextRunChunk = lastRun ? offsets.count + 1 : be32(entry + 12);
        // Runs in order keep the walk within the offset table, once over.
        if (firstChunk == 0 || (!lastRun && nextRunChunk <= firstChunk))
            return badChunkRuns;
        const qint64 endChunk = qMin(nextRunChunk, offsets.count + 1);
        for (qint64 chunk = firstChunk; chunk < endChunk && placed < sizes.count; ++chunk) {
            const qint64 inChunk = qMin(perChunk, sizes.count - placed);
            const uchar *offsetEntry = offsets.entries + tables.offsetBytes * (chunk - 1);
            const quint64 offset = tables.offsetBytes == 8 ? be64(offsetEntry) : be32(offsetEntry);
            const quint64 room = offset < fileBytes ? fileBytes - offset : 0;
            quint64 bytes = 0;
            if (sampleSize) {
                if (quint64(inChunk) > room / sampleSize)
                    return samplesPastEnd;
                bytes = quint64(inChunk) * sampleSize;
            } else {
                for (qint64 sample = placed; sample < placed + inChunk; ++sample)
                    bytes += be32(sizes.entries + 4 * sample);
                if (bytes > room)
                    return samplesPastEnd;
            }
            if (bytes > 0)
                track.dataEnd = qMax(track.dataEnd, qint64(offset + bytes));
            totalBytes += bytes;
            placed += inChunk;
        }
    }
    if (placed < sizes.count)
        return unplacedSamples;
    if (totalBytes > quint64(std::numeric_limits<qint64>::max()))
        return sizesTooLarge;
    track.sampleCount = sizes.count;
    track.sampleBytes = qint64(totalBytes);
    return nullptr;
}

Problem findSampleTables(const Span sampleTable, SampleTables &tables)
{
    return forEachChild(sampleTable, [&tables](quint32 type, Span body) -> Problem {
        switch (type) {
        case boxType("stsz"):
            tables.sizes = body;
            break;
        case boxType("stz2"):
            tables.compactSizes = true;
            break;
        case boxType("stsc"):
            tables.chunkRuns = body;
            break;
        case boxType("stco"):
            tables.chunkOffsets = body;
            tables.offsetBytes = 4;
            break;
        case boxType("co64"):
            tables.chunkOffsets = body;
            tables.offsetBytes = 8;
            break;
        }
        return nullptr;
    });
}

// Only the hdlr of mdia names the track; the data handler a MOV has in minf does not.
Problem parseMedia(const Span media, Mp4Track &track, SampleTables &tables)
{
    return forEachChild(media, [&track, &tables](quint32 type, Span body) -> Problem {
        switch (type) {
        case boxType("mdhd"):
            return readTimes(body, track.timescale, track.duration);
        case boxType("hdlr"):
            return readHandler(body, track.handler);
        case boxType("minf"):
            return forEachChild(body, [&tables](quint32 innerType, Span innerBody) -> Problem {
                return innerType == boxType("stbl") ? findSampleTables(innerBody, tables) : nullptr;
            });
        }
        return nullptr;
    });
}

Problem parseTrack(const Span trackBox, qint64 fileSize, Mp4Track &track)
{
    SampleTables tables;
    const Problem problem = forEachChild(trackBox, [&track, &tables](quint32 type, Span body) -> Problem {
        return type == boxType("mdia") ? parseMedia(body, track, tables) : nullptr;
    });
    return problem ? problem : placeSamples(tables, fileSize, track);
}

double playingTime(quint32 timescale, quint64 duration, const QList<Mp4Track> &tracks)
{
    if (timescale > 0 && duration > 0)
        return double(duration) / timescale;
    double longest = -1;
    for (const Mp4Track &track : tracks) {
        if (track.timescale > 0 && track.duration > 0)
            longest = qMax(longest, double(track.duration) / track.timescale);
    }
    return longest;
}

Mp4Index unreadable(Problem problem)
{
    Mp4Index index;
    index.problem = QString::fromLatin1(problem);
    return index;
}

// Null once `bytes` bytes from `at` are in `into`; the system's words go to
// readFailure when the read itself fails, not when the file turns out shorter.
Problem readAt(QFile &file, qint64 at, char *into, qint64 bytes, QString *readFailure)
{
    if (!file.seek(at)) {
        if (readFailure)
            *readFailure = file.errorString();
        return notRead;
    }
    const qint64 read = file.read(into, bytes);
    if (read < 0 && readFailure)
        *readFailure = file.errorString();
    return read < 0 ? notRead : read < bytes ? cutShort : nullptr;
}

// One figure of every track that the handler type, when given, picks.
qint64 tracksTotal(const QList<Mp4Track> &tracks, qint64 Mp4Track::*figure, const QByteArray &handler = QByteArray())
{
    qint64 total = 0;
    for (const Mp4Track &track : tracks) {
        if (handler.isNull() || track.handler == handler)
            total += track.*figure;
    }
    return total;
}

} // namespace

qint64 Mp4Index::samples(const QByteArray &handler) const
{
    return tracksTotal(tracks, &Mp4Track::sampleCount, handler);
}

qint64 Mp4Index::bytes(const QByteArray &handler) const
{
    return tracksTotal(tracks, &Mp4Track::sampleBytes, handler);
}

qint64 Mp4Index::sampleBytes() const
{
    return tracksTotal(tracks, &Mp4Track::sampleBytes);
}

Mp4Index parseMovieBox(const char *data, qint64 size, qint64 fileSize)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    if (size < 8 || be32(bytes + 4) != boxType("moov"))
        return unreadable(noMovieBox);
    BoxHeader movie;
    if (const Problem problem = fitProblem(measureBox(bytes, size, size, movie), cutShort))
        return unreadable(problem);

    Mp4Index index;
    quint32 timescale = 0;
    quint64 duration = 0;
    const Span body{bytes + movie.headerBytes, movie.size - movie.headerBytes};
    const Problem problem = forEachChild(body, [&](quint32 type, Span child) -> Problem {
        if (type == boxType("mvhd"))
            return readTimes(child, timescale, duration);
        if (type != boxType("trak"))
            return nullptr;
        Mp4Track track;
        const Problem trackProblem = parseTrack(child, fileSize, track);
        index.tracks.append(track);
        return trackProblem;
    });
    if (problem)
        return unreadable(problem);
    index.readable = true;
    index.seconds = playingTime(timescale, duration, index.tracks);
    return index;
}

Mp4Index readMp4Index(const QString &path, QString *readFailure)
{
    QFile file(path);
    // Unbuffered: a few header bytes far apart, then the moov in one read.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (readFailure)
            *readFailure = file.errorString();
        return unreadable(notRead);
    }
    const qint64 fileSize = file.size();
    QByteArray movie;
    for (qint64 at = 0; at < fileSize;) {
        uchar header[16];
        const qint64 available = qMin<qint64>(sizeof header, fileSize - at);
        if (const Problem problem = readAt(file, at, reinterpret_cast<char *>(header), available, readFailure))
            return unreadable(problem);
        BoxHeader box;
        if (const Problem problem = fitProblem(measureBox(header, available, fileSize - at, box), cutShort))
            return unreadable(problem);
        if (box.type == boxType("moov")) {
            if (!movie.isEmpty())
                return unreadable(twoMovieBoxes);
            if (box.size > largestMovieBox)
                return unreadable(movieTooLarge);
            movie.resize(int(box.size));
            if (const Problem problem = readAt(file, at, movie.data(), box.size, readFailure))
                return unreadable(problem);
        }
        at += box.size;
    }
    if (movie.isEmpty())
        return unreadable(noMovieBox);
    return parseMovieBox(movie.constData(), movie.size(), fileSize);
}
