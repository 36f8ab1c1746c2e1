#pragma once

class QString;

// True when the system would refuse to open a file at path for its length
// alone, whatever the file is.
bool isBeyondPathLimit(const QString &path);

// The limit as the user reads it, e.g. "4095 bytes".
QString pathLimitText();
