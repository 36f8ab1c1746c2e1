#pragma once

#include <QString>

class QUrl;

// The folder a dropped item selects: a folder selects itself, a file the
// folder it lies in. Empty for anything that is not a local file or folder.
QString folderForDroppedUrl(const QUrl &url);

// The working folder prefix for a folder field's text: QDir::path() + "/".
QString folderPrefix(const QString &folderText);
