#pragma once

#include <QString>

#include <optional>

// The source's playing time as the conversion itself read it: the "Duration:"
// line of its first input, in seconds, -1 for "N/A". Nothing when the output
// holds no such line, as when the tool did not start or could not open the input.
std::optional<double> conversionInputDuration(const QString &toolOutput);
