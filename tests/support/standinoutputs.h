#pragma once

#include "support/testfiles.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

// The stand-in tool as a conversion: its script, and what it leaves behind.

// The script of a stand-in tool: answers probes of a source with its duration
// and runs convertCommands (stand-in commands, one a line) for conversions. What
// a conversion copies into an MP4 is wrapped in one whose index claims outputDuration.
inline QString fakeTool(const QString &convertCommands,
                        const QString &outputDuration = QStringLiteral("00:01:40.00"),
                        const QString &sourceDuration = QStringLiteral("00:01:40.00"))
{
    return QStringLiteral(
               "mp4-duration %1\n"
               "on probe\n"
               "stderr   Duration: %2, start: 1.400000, bitrate: 8 kb/s\n"
               "exit 1\n"
               "on convert\n"
               "%3\n")
        .arg(outputDuration, sourceDuration, convertCommands);
}

// What a stand-in conversion copied into the MP4 it wrapped it in (see fakeTool);
// a file that it did not wrap, as it is.
inline QByteArray copiedIntoMp4(const QString &path)
{
    const QByteArray file = readFile(path);
    const int mdat = file.indexOf("mdat");
    if (!file.startsWith(QByteArray("\0\0\0\x1c" "ftyp", 8)) || mdat != 32)
        return file;
    const quint32 size = (quint32(uchar(file.at(28))) << 24) | (quint32(uchar(file.at(29))) << 16)
        | (quint32(uchar(file.at(30))) << 8) | quint32(uchar(file.at(31)));
    return file.mid(36, int(size) - 8);
}

// Outputs still under the tool's temporary name.
inline QStringList partialsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.partial")}, QDir::AllEntries | QDir::Hidden);
}
