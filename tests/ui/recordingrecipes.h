#pragma once

#include "support/mediafixtures.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Recipes for recordings as field recorders write them, made by the real ffmpeg:
// its inputs, codecs and the program map entries that mark metadata streams.
namespace recordingrecipes {

constexpr int klvPid = 0x102;
constexpr int subtitlePid = 0x103;

// Moving pictures as cameras encode them (support/mediafixtures.h).
inline const QString h264Picture = QStringLiteral("h264-640x360-1500k");
inline const QString smallSlowH264Picture = QStringLiteral("h264-160x120-60k");
inline const QString hevcPicture = QStringLiteral("hevc-640x360-1500k");

inline QStringList movingPicture(const QString &name = h264Picture, double seconds = 3)
{
    return encodedPicture(name, seconds);
}

inline QStringList tone()
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000")};
}

inline QStringList dataInput(const QString &path)
{
    return {QStringLiteral("-f"), QStringLiteral("data"), QStringLiteral("-i"), path};
}

// The picture as it was encoded.
inline QStringList keptPicture()
{
    return {QStringLiteral("-c:v"), QStringLiteral("copy")};
}

inline QStringList aac()
{
    return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")};
}

// Every input's streams, three seconds, into a transport stream.
inline QStringList recording(const QStringList &inputs, int inputCount, const QStringList &codecs, const QString &path)
{
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    arguments << inputs << QStringLiteral("-t") << QStringLiteral("3");
    for (int input = 0; input < inputCount; ++input)
        arguments << QStringLiteral("-map") << QString::number(input);
    // Data input has no timestamps of its own: one packet per frame, as a recorder sends it.
    arguments << codecs << QStringLiteral("-c:d") << QStringLiteral("copy")
              << QStringLiteral("-bsf:d") << QStringLiteral("setts=ts=N*0.04/TB")
              << QStringLiteral("-f") << QStringLiteral("mpegts") << path;
    return arguments;
}

// What the real tool says when it only reads the file: the streams it lists,
// with their PIDs, and any text from inside the file.
inline QString toolListing(const QString &path)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
               {QStringLiteral("-hide_banner"), QStringLiteral("-i"), path});
    tool.waitForFinished();
    return QString::fromLocal8Bit(tool.readAll());
}

inline const QByteArray klvDescriptor = QByteArray::fromHex("05044B4C5641");         // registration "KLVA"
inline const QByteArray cueDescriptor = QByteArray::fromHex("050443554549");         // registration "CUEI"
// "eng", plain subtitles, composition page 1, ancillary page 1
inline const QByteArray subtitlingDescriptor = QByteArray::fromHex("5908656E67100001000100");

} // namespace recordingrecipes
