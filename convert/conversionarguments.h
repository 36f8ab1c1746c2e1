#pragma once

#include <QString>
#include <QStringList>

// The temporary name an output is written under until it has passed its checks.
QString partialPathFor(const QString &path);

// A stream copy into MP4; the container is named because the ".partial" name hides it.
QStringList videoConversionArguments(const QString &inputPath, const QString &outputPath, bool dropAudio);

// Headerless s16le, 16 kHz mono in, WAV out; the input carries no header to describe itself.
QStringList audioConversionArguments(const QString &inputPath, const QString &outputPath);
