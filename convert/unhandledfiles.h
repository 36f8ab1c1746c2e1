#pragma once

#include <QString>
#include <QStringList>

// Files that look like segments, recordings or raw audio but that a run cannot
// take: each gets a WARNING line, so that none is passed over in silence.

// Pure, by name alone: .ts names that are segments of a camera the units do not
// have, or neither segments nor recordings.
QStringList unhandledNameWarnings(const QStringList &tsNames);

// Every such file of folder: names that are no text, files that are no regular
// files (pipes, devices, links to them), files other than segments whose paths
// are too long to open, and the names above among tsNames, the folder's regular
// .ts files as the run lists them.
QStringList unhandledFileWarnings(const QString &folder, const QStringList &tsNames);
