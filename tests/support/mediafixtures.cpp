/*
 * Generates media files for tests with ffmpeg, damages or edits transport streams byte by byte,
 * and measures results with ffprobe. Both tools run through one helper that retries failed starts,
 * limits the run time and logs failures. The stream editors load the whole file, swap 188-byte
 * packets for others of the same length and write everything back from the start, so size and
 * packet offsets stay as they were. No state is kept between calls; failure comes back as false,
 * -1 or a default result.
 */
#include "support/mediafixtures.h"
#include "support/testfiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <optional>

namespace {

// Bounds only the wait for a started tool to end; starting has Qt's own default limit.
constexpr int toolTimeoutMs = 120000;
constexpr qint64 packetBytes = 188;

// Runs a real tool from PATH to completion; its standard output in *output when given.
bool runTool(const QString &name, const QStringList &arguments, QByteArray *output = nullptr)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        qWarning("%s is not on PATH", qPrintable(name));
        return false;
    }
    const QByteArray command = (name + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))).toLocal8Bit();
    QProcess process;
    // Wine now and then fails a start with "Internal error." while its child sets
    // itself up; a fixture tries again rather than fail the test it serves.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        process.start(program, arguments);
        // Any error but a failed start leaves the loop, since trying again would not help. After
        // three failed starts the wait below returns false at once, as nothing is running, and the
        // failure is reported there.
        if (process.waitForStarted() || process.error() != QProcess::FailedToStart)
            break;
        qWarning("%s: attempt %d: %s", command.constData(), attempt, qPrintable(process.errorString()));
    }
    if (!process.waitForFinished(toolTimeoutMs)) {
        qWarning("%s: not finished: %s", command.constData(), qPrintable(process.errorString()));
        // The second wait lets the killed child end before QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Filled before the exit code is looked at, so a caller can find output here even when false
    // is returned.
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // A fixture that fails says why, or a rare failure leaves nothing to go on.
    qWarning("%s: exit status %d, code %d: %s", command.constData(), int(process.exitStatus()), process.exitCode(),
             process.readAllStandardError().constData());
    return false;
}

QStringList quietOverwrite()
{
    // With -nostdin nobody can answer ffmpeg's question about an existing output file, so -y
    // answers it beforehand.
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
}

// The data chunk of a RIFF/WAVE file; none when there is no complete one.
std::optional<QByteArray> wavSamples(const QByteArray &wav)
{
    // On input shorter than 12 bytes mid() yields fewer bytes or none, so the comparison fails
    // without reading past the end.
    if (!wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    // Chunks follow the 12-byte file header, each with a 4-byte name, a 4-byte little-endian size
    // and its body. A 16-byte chunk at 12 puts the next at 12 + 8 + 16 = 36; a body of 5 bytes
    // takes one more for padding.
    qint64 at = 12;
    while (at + 8 <= wav.size()) {
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        // A data chunk whose stated size runs past the end gives none rather than a shortened
        // result.
        if (wav.mid(at, 4) == "data")
            return at + 8 + size <= wav.size() ? std::optional<QByteArray>(wav.mid(at + 8, size)) : std::nullopt;
        // Chunks start on even offsets.
        at += 8 + qint64(size) + (size & 1);
    }
    return std::nullopt;
}

// ffprobe gives times as decimal strings, absent when unknown.
double secondsOf(const QJsonObject &object, const QString &key)
{
    bool ok = false;
    const double seconds = object.value(key).toString().toDouble(&ok);
    return ok ? seconds : -1;
}

} // namespace

bool makeTransportStream(const QString &path, double seconds, bool withAudio)
{
    QStringList arguments = quietOverwrite();
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi")
              << QStringLiteral("-i") << QStringLiteral("testsrc=size=160x120:rate=25");
    if (withAudio)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi")
                  << QStringLiteral("-i") << QStringLiteral("sine=frequency=440:sample_rate=48000");
    // Placed after the inputs, -t limits the output. It is needed because neither generated source
    // ends by itself.
    arguments << QStringLiteral("-t") << QString::number(seconds)
              << QStringLiteral("-c:v") << QStringLiteral("mpeg2video") << QStringLiteral("-q:v") << QStringLiteral("2");
    // Audio takes a small share of the bytes, as on a real card, so leaving it out
    // of a conversion does not look like missing video.
    if (withAudio)
        arguments << QStringLiteral("-c:a") << QStringLiteral("mp2") << QStringLiteral("-b:a") << QStringLiteral("64k")
                  << QStringLiteral("-ac") << QStringLiteral("1");
    // The path has to come last, because runFfmpeg() puts its own option just before the final
    // argument.
    arguments << QStringLiteral("-f") << QStringLiteral("mpegts") << path;
    return runFfmpeg(arguments);
}

// Writes headerless 16-bit mono samples at 16 kHz, so 2 seconds come to 2 * 16000 * 2 = 64000
// bytes.
bool makeRawAudio(const QString &path, double seconds)
{
    // The samples are taken out of a WAV: the Windows ffmpeg writes WAV, as VELMOR
    // needs, but has no raw sample output.
    QTemporaryDir scratch;
    const QString wav = scratch.filePath(QStringLiteral("samples.wav"));
    QStringList arguments = quietOverwrite();
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi")
              << QStringLiteral("-i") << QStringLiteral("sine=frequency=440:sample_rate=16000")
              << QStringLiteral("-t") << QString::number(seconds)
              << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le")
              << QStringLiteral("-f") << QStringLiteral("wav") << wav;
    // So far only arguments were built; nothing runs unless the scratch folder exists.
    if (!scratch.isValid() || !runFfmpeg(arguments))
        return false;
    const std::optional<QByteArray> samples = wavSamples(readFile(wav));
    return samples && writeFile(path, *samples);
}

// Expects the output path as the last argument, since ffmpeg applies an output option to the file
// that follows it.
bool runFfmpeg(const QStringList &arguments)
{
    // An encoder's thread count follows the machine's cores and changes its bytes
    // (slices, rate control), so every output is made on one thread.
    QStringList pinned = arguments;
    // Each insertion goes before the last element: "-i a out" becomes "-i a -threads out", then
    // "-i a -threads 1 out". qMax keeps the index from going negative on an empty list.
    pinned.insert(qMax(0, pinned.size() - 1), QStringLiteral("-threads"));
    pinned.insert(qMax(0, pinned.size() - 1), QStringLiteral("1"));
    return runTool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin")} + pinned);
}

// Gives input arguments only; the caller adds the output. Here -t stands before -i and so limits
// how much of the picture file is read.
QStringList encodedPicture(const QString &name, double seconds)
{
    return {QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-i"),
            QStringLiteral(VELMOR_TEST_PICTURES "/%1.ts").arg(name)};
}

// Cuts on packet boundaries, so the pieces joined in order give the source again. A failure
// partway leaves the pieces already written in place.
bool splitTransportStream(const QString &sourcePath, const QStringList &piecePaths)
{
    QFile source(sourcePath);
    if (piecePaths.isEmpty() || !source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stream = source.readAll();
    // Rounds down: 1000 packets over 3 pieces gives 333 each, and the last takes 334. Fewer
    // packets than pieces gives 0, which is refused rather than writing empty pieces.
    const qint64 packetsPerPiece = stream.size() / packetBytes / piecePaths.size();
    if (packetsPerPiece == 0)
        return false;
    qint64 offset = 0;
    for (int i = 0; i < piecePaths.size(); ++i) {
        const bool last = i == piecePaths.size() - 1;
        // The last piece takes whatever is left, including an incomplete packet at the end of the
        // source.
        const qint64 length = last ? stream.size() - offset : packetsPerPiece * packetBytes;
        QFile piece(piecePaths.at(i));
        if (!piece.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || piece.write(stream.constData() + offset, length) != length)
            return false;
        offset += length;
    }
    return true;
}

bool makeSplitRecording(const QStringList &piecePaths, double seconds)
{
    const QTemporaryDir scratch;
    const QString recording = scratch.filePath(QStringLiteral("recording.ts"));
    // The whole recording goes away with the scratch folder on return; only the pieces remain.
    return scratch.isValid() && makeTransportStream(recording, seconds) && splitTransportStream(recording, piecePaths);
}

namespace {

// The CRC that MPEG sections carry: highest bit first, starting from all ones, with no final
// inversion. The common zlib crc32 gives other values and cannot stand in for it.
quint32 mpegCrc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : data) {
        // Without the uchar step, a byte of 0x80 or more could be sign-extended where char is
        // signed and disturb the other bits.
        crc ^= quint32(uchar(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

// The 13-bit PID is the low 5 bits of the second byte and all of the third: 0x41 0x00 gives 0x100.
// Program map entries hold their PID in the same two places, so this reads those as well.
int pidOf(const QByteArray &stream, qint64 at)
{
    return ((uchar(stream.at(at + 1)) & 0x1F) << 8) | uchar(stream.at(at + 2));
}

// The program map table section of one packet with the PID's entry replaced, or an
// empty array when the packet holds no such table.
QByteArray rewrittenSection(const QByteArray &packet, int pid, int streamType, const QByteArray &descriptors,
                            int *sectionOffset)
{
    // Only a packet with the payload start flag can hold the beginning of a section.
    if (!(uchar(packet.at(1)) & 0x40))
        return QByteArray();
    int at = 4;
    // An adaptation field, when flagged, is a length byte and that many bytes, all of which
    // precede the payload.
    if (uchar(packet.at(3)) & 0x20)
        at += 1 + uchar(packet.at(4));
    if (at >= packet.size())
        return QByteArray();
    // The payload's first byte counts the bytes before the section starts; with 0 and no
    // adaptation field, the section begins at 5.
    at += 1 + uchar(packet.at(at));
    if (at + 12 >= packet.size())
        return QByteArray();
    *sectionOffset = at;
    const QByteArray section = packet.mid(at);
    // Picture and sound packets can get this far too. A payload starting 00 00 01 reads as pointer
    // 0 and table id 0, and is turned away here.
    if (uchar(section.at(0)) != 0x02)
        return QByteArray();
    // The length counts what follows the third byte, CRC included, so the whole section is 3 bytes
    // longer. One that continues in another packet is refused.
    const int sectionLength = ((uchar(section.at(1)) & 0x0F) << 8) | uchar(section.at(2));
    if (3 + sectionLength > section.size())
        return QByteArray();
    // The old 4-byte CRC is dropped, as it would not match the changed table.
    const QByteArray body = section.left(3 + sectionLength - 4);
    const int programInfoLength = ((uchar(body.at(10)) & 0x0F) << 8) | uchar(body.at(11));
    QByteArray rewritten = body.left(12 + programInfoLength);
    bool found = false;
    // An entry is a type byte, two PID bytes, two length bytes and then its descriptors, hence the
    // step of 5 + infoLength.
    for (int entry = 12 + programInfoLength; entry + 5 <= body.size();) {
        const int infoLength = ((uchar(body.at(entry + 3)) & 0x0F) << 8) | uchar(body.at(entry + 4));
        if (pidOf(body, entry) == pid) {
            // The new descriptors replace the old ones entirely. The 0xF0 sets the reserved bits
            // above the 12-bit length, so 6 descriptor bytes are announced as F0 06.
            rewritten += char(streamType);
            rewritten += body.mid(entry + 1, 2);
            rewritten += char(0xF0 | (descriptors.size() >> 8));
            rewritten += char(descriptors.size() & 0xFF);
            rewritten += descriptors;
            found = true;
        } else {
            rewritten += body.mid(entry, 5 + infoLength);
        }
        entry += 5 + infoLength;
    }
    if (!found)
        return QByteArray();
    // Leaves out the first 3 bytes and counts the CRC still to come: 23 bytes so far give 24. It
    // must be stored before the CRC is computed, which covers it.
    const int newLength = rewritten.size() - 3 + 4;
    rewritten[1] = char((uchar(rewritten.at(1)) & 0xF0) | (newLength >> 8));
    rewritten[2] = char(newLength & 0xFF);
    const quint32 crc = mpegCrc32(rewritten);
    for (int shift = 24; shift >= 0; shift -= 8)
        rewritten += char((crc >> shift) & 0xFF);
    return rewritten;
}

} // namespace

bool rewriteProgramMapEntry(const QString &path, int pid, int streamType, const QByteArray &descriptors)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray stream = file.readAll();
    int rewrittenTables = 0;
    for (qint64 at = 0; at + packetBytes <= stream.size(); at += packetBytes) {
        // Packets of the stream itself are passed over, so its payload is never taken for a table.
        if (stream.at(at) != 0x47 || pidOf(stream, at) == pid)
            continue;
        int sectionOffset = 0;
        const QByteArray packet = stream.mid(at, packetBytes);
        const QByteArray section = rewrittenSection(packet, pid, streamType, descriptors, &sectionOffset);
        // A table that has outgrown its packet is left unchanged, not spread over two.
        if (section.isEmpty() || sectionOffset + section.size() > packetBytes)
            continue;
        QByteArray replaced = packet.left(sectionOffset) + section;
        // Bytes of 0xFF after a section are stuffing to a reader, and they bring the packet back
        // to 188 bytes. The packet's header is kept, continuity counter included.
        replaced += QByteArray(packetBytes - replaced.size(), char(0xFF));
        stream.replace(at, packetBytes, replaced);
        ++rewrittenTables;
    }
    // When no table was rewritten, this returns false before touching the file.
    return rewrittenTables > 0 && file.seek(0) && file.write(stream) == stream.size();
}

QByteArray klvMetadataChunks(int count)
{
    // A UAS datalink local set key, then a long-form BER length and the value.
    const QByteArray key = QByteArray::fromHex("060E2B34020B01010E01030101000000");
    constexpr int chunkBytes = 1024;
    constexpr int headerBytes = 5;
    // 1024 - 5 - 16 - 3 = 1000 bytes of value; the 3 are the length field, written below as 82 03
    // E8.
    const int valueBytes = chunkBytes - headerBytes - key.size() - 3;
    QByteArray chunks;
    for (int i = 0; i < count; ++i) {
        const int cellBytes = chunkBytes - headerBytes;
        // service 0, sequence number, one whole cell with random access, its length
        chunks += char(0);
        // The sequence number is one byte and starts again at 0 after 256 chunks.
        chunks += char(i & 0xFF);
        chunks += char(0xDF);
        chunks += char(cellBytes >> 8);
        chunks += char(cellBytes & 0xFF);
        chunks += key;
        // 0x82 says that the length follows in two bytes.
        chunks += char(0x82);
        chunks += char(valueBytes >> 8);
        chunks += char(valueBytes & 0xFF);
        for (int k = 0; k < valueBytes; ++k)
            chunks += char((i * 7 + k) & 0xFF);
    }
    return chunks;
}

bool nullOutMiddle(const QString &path, double share)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray stream = file.readAll();
    const qint64 packets = stream.size() / packetBytes;
    // The blanked range is centred: 1000 packets with a share of 0.5 lose 250 up to, not
    // including, 750. The share is meant to lie between 0 and 1.
    const qint64 first = qint64(packets * (1 - share) / 2);
    const qint64 last = first + qint64(packets * share);
    // PID 0x1FFF marks a null packet, which demuxers discard, so the content vanishes while the
    // file keeps its size.
    QByteArray nullPacket(packetBytes, char(0xFF));
    nullPacket[0] = 0x47;
    nullPacket[1] = 0x1F;
    nullPacket[2] = char(0xFF);
    nullPacket[3] = 0x10;
    for (qint64 packet = first; packet < last; ++packet)
        stream.replace(packet * packetBytes, packetBytes, nullPacket);
    return last > first && file.seek(0) && file.write(stream) == stream.size();
}

namespace {

enum class Damage { Lose, Garble };

bool damageTransportPackets(const QString &path, int pid, double fromShare, int count, Damage damage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray stream = file.readAll();
    // Positions of this PID's packets alone, so the share and count below ignore other streams.
    // With 200 of them, 0.5 and 10 pick the 101st to the 110th.
    QList<qint64> ofPid;
    for (qint64 at = 0; at + packetBytes <= stream.size(); at += packetBytes) {
        if (pidOf(stream, at) == pid)
            ofPid << at;
    }
    const int first = int(ofPid.size() * fromShare);
    // Checked before anything is changed: a range that does not fit fails whole instead of
    // damaging fewer packets.
    if (count <= 0 || first + count > ofPid.size())
        return false;
    quint32 noise = 0x9E3779B9; // the same bytes every time
    for (int i = first; i < first + count; ++i) {
        const qint64 at = ofPid.at(i);
        // The PID's later packets keep their continuity counters, so a reader can notice the gap.
        if (damage == Damage::Lose) {
            QByteArray nullPacket(packetBytes, char(0xFF));
            nullPacket[0] = 0x47;
            nullPacket[1] = 0x1F;
            nullPacket[2] = char(0xFF);
            nullPacket[3] = 0x10;
            stream.replace(at, packetBytes, nullPacket);
            continue;
        }
        qint64 payload = at + 4;
        if (uchar(stream.at(at + 3)) & 0x20)
            payload += 1 + uchar(stream.at(at + 4));
        // Where a PES packet starts, its 9 fixed bytes and the optional header, whose length is in
        // the ninth, are spared. The timestamps survive and only the coded data is spoiled.
        if (uchar(stream.at(at + 1)) & 0x40)
            payload += 9 + uchar(stream.at(payload + 8));
        for (qint64 byte = payload; byte < at + packetBytes; ++byte) {
            // The generator runs on from packet to packet, so each gets different bytes. The top
            // byte is used because the low bits of such a generator repeat quickly.
            noise = noise * 1664525 + 1013904223;
            stream[int(byte)] = char(noise >> 24);
        }
    }
    return file.seek(0) && file.write(stream) == stream.size();
}

} // namespace

bool loseTransportPackets(const QString &path, int pid, double fromShare, int count)
{
    return damageTransportPackets(path, pid, fromShare, count, Damage::Lose);
}

bool garbleTransportPackets(const QString &path, int pid, double fromShare, int count)
{
    return damageTransportPackets(path, pid, fromShare, count, Damage::Garble);
}

namespace {

int packetCount(const QString &path, const QString &stream)
{
    QByteArray count;
    if (!runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                  stream, QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                 &count))
        return -1;
    // A transport stream lists its streams once more under its program.
    bool ok = false;
    // Empty output, as when the file has no such stream, does not parse and gives -1, not 0.
    const int packets = count.trimmed().split('\n').first().split(',').first().trimmed().toInt(&ok);
    return ok ? packets : -1;
}

} // namespace

int videoPacketCount(const QString &path)
{
    return packetCount(path, QStringLiteral("v:0"));
}

int soundPacketCount(const QString &path)
{
    return packetCount(path, QStringLiteral("a:0"));
}

MediaInfo probeMedia(const QString &path)
{
    QByteArray json;
    if (!runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                  QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"),
                  path},
                 &json))
        return MediaInfo();
    // Output that is not valid JSON becomes an empty object, so the fields below end up unknown or
    // empty.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    MediaInfo info;
    info.seconds = secondsOf(format, QStringLiteral("duration"));
    info.startSeconds = secondsOf(format, QStringLiteral("start_time"));
    info.formatName = format.value(QStringLiteral("format_name")).toString();
    const QString creationTag = QStringLiteral("creation_time");
    info.creationTime = format.value(QStringLiteral("tags")).toObject().value(creationTag).toString();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    // Every stream adds one element to each of the four lists, an empty string where a value is
    // absent, so one index means the same stream in all.
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString kind = stream.value(QStringLiteral("codec_type")).toString();
        info.streamKinds << kind;
        info.codecNames << stream.value(QStringLiteral("codec_name")).toString();
        info.codecTags << stream.value(QStringLiteral("codec_tag_string")).toString();
        info.streamCreationTimes << stream.value(QStringLiteral("tags")).toObject().value(creationTag).toString();
        // A rate of 0 stands for none found yet, so later sound streams do not overwrite the first
        // known one. ffprobe writes the rate as a string but the channels as a number, hence the
        // two conversions.
        if (kind == QLatin1String("audio") && info.sampleRate == 0) {
            info.sampleRate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
            info.channels = stream.value(QStringLiteral("channels")).toInt();
        }
    }
    return info;
}
