#pragma once

#include <QString>
#include <QStringList>

// The temporary name an output is written under until it has passed its checks.
QString partialPathFor(const QString &path);

// A stream copy into MP4; the container is named because the ".partial" name hides it.
QStringList videoConversionArguments(const QString &inputPath, const QString &outputPath, bool dropAudio);
// The same, with the "hvc1" sample entry for HEVC video, without which some players refuse the MP4.
QStringList videoConversionArguments(const QString &inputPath, const QString &outputPath, bool dropAudio,
                                     bool hvc1SampleEntry);

// A video conversion's arguments that also leave out one input stream; the rest stays as it was.
QStringList withInputStreamLeftOut(const QStringList &arguments, int inputIndex);

// A video conversion's arguments that also drop the packets the input's demuxer finds
// corrupt, rather than let the tool give up at the first it cannot pass.
QStringList withCorruptPacketsDropped(const QStringList &arguments);

// A video conversion's arguments that also write the time the recording began into
// the MP4 as its own creation time (creationTime as creationTimeText gives it); the
// streams are copied as before. An empty creationTime leaves them as they were.
QStringList withCreationTime(const QStringList &arguments, const QString &creationTime);

// Headerless s16le, 16 kHz mono in, WAV out; the input carries no header to describe itself.
QStringList audioConversionArguments(const QString &inputPath, const QString &outputPath);
