/*
 * Turns dropped URLs, folder-field text and file names into the paths a run works with, keeping
 * nothing between calls.
 */
#include "folder/folderpaths.h"

#include "folder/nativepath.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString folderForDroppedUrl(const QUrl &url)
{
    const QString localPath = url.toLocalFile();
    if (localPath.isEmpty())
        return {};
    const QFileInfo info(localPath);
    if (info.isDir())
        return QDir(localPath).absolutePath();
    // Checked before the parent is taken, which a vanished file's path would still yield.
    if (!info.exists())
        return {};
    return info.absoluteDir().absolutePath();
}

QString folderPrefix(const QString &folderText)
{
    return QDir(folderText).path() + QLatin1Char('/');
}

QStringList folderEntries(const QString &folder, const QStringList &patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files, QDir::NoSort);
}

QString outputPathFor(const QString &prefix, const QString &fileName, const QString &extension)
{
    // baseName stops at the first dot: "a.b.opus" with ".wav" gives "a.wav", and so does
    // "a.c.opus".
    return prefix + QFileInfo(fileName).baseName() + extension;
}

FolderIdentity identityOfFolder(const QString &folder)
{
    return FolderIdentity::of(std::filesystem::path(nativePathOf(folder)));
}
