#pragma once

#include <QString>
#include <QStringList>

struct SplitRun;

// True when both files can be read to their end and hold the same bytes.
bool haveSameBytes(const QString &pathA, const QString &pathB);

// Two of the run's segments whose names differ only in case but whose bytes
// differ (or cannot be told apart, as when one cannot be read), in text order;
// empty when every such pair is one recording twice. folderPath ends in "/".
QStringList differentRecordingsByCase(const QString &folderPath, const SplitRun &run);
