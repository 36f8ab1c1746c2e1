#pragma once

#include "folder/folderidentity.h"

#include <QString>
#include <QStringList>

class QUrl;

// The folder a dropped item selects: a folder selects itself, a file the
// folder it lies in. Empty for anything that is not a local file or folder.
QString folderForDroppedUrl(const QUrl &url);

// The same for a path, as a program's argument gives one.
QString folderForPath(const QString &path);

// The folder the program's arguments (the program's own name first) name, as
// "velmor FOLDER", "Open with" or a folder dropped onto the program's icon does:
// the first argument that is a folder or a file in one. Empty when none is.
QString folderFromArguments(const QStringList &arguments);

// The working folder prefix for a folder field's text: QDir::path() ending in one
// "/", also at a root ("/", "E:/"). Paths formed from it are for Qt; the log shows
// them through QDir::toNativeSeparators, as the platform writes them.
QString folderPrefix(const QString &folderText);

// The folder's regular files (links to them included) matching any of the
// patterns (case ignored) that can be opened, in name order ignoring case; empty
// for a folder that is gone or unreadable. Pipes, devices and sockets, and links
// to them, are no sources: reading one may wait for ever.
QStringList folderEntries(const QString &folder, const QStringList &patterns);

// The entries matching the patterns that are not regular files, in the same order.
QStringList specialEntries(const QString &folder, const QStringList &patterns);

// The entries matching the patterns whose paths are too long for the system to
// open; neither of the lists above holds them.
QStringList entriesBeyondPathLimit(const QString &folder, const QStringList &patterns);

// An output beside its source: the source's name up to its first "." plus extension.
QString outputPathFor(const QString &prefix, const QString &fileName, const QString &extension);

// The identity of the folder that the folder field's text leads to.
FolderIdentity identityOfFolder(const QString &folder);

// True while folder is a readable folder and the one of that identity: a card
// pulled out, or a folder moved or replaced, makes it false.
bool isStillFolder(const QString &folder, const FolderIdentity &identity);
