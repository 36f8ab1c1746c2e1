#pragma once

#include <QString>

// The tool's version line, as its banner opens every conversion's output
// ("ffmpeg version 5.1.9 ..."), so that knowing it costs no start of its own.

// The banner's version line, or empty when the output does not open with one.
QString bannerVersionLine(const QString &toolOutput);

// Remembered for this process, for the tool file as it is now: a replaced or
// updated tool is not taken for the old one.
void rememberToolVersion(const QString &toolPath, const QString &versionLine);
QString rememberedToolVersion(const QString &toolPath);
