#pragma once

#include <QString>

class RunFolder;
struct FileTimes;

// The name an output keeps when it could not be checked: cam0_5.mp4.partial
// becomes cam0_5.unverified.mp4.
QString unverifiedName(const QString &partialPath);

// Gives an output whose source is gone that name, durably, through the folder the
// run holds, dated as given (a refusal goes unsaid: the file failed all the same).
// Returns the name; empty when there was no output or it could not be renamed.
QString keepUnverified(const RunFolder &folder, const QString &partialPath, const FileTimes *dates = nullptr);
