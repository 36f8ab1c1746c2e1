/*
 * Turns dropped items, folder texts and file names into the paths a run works with, and reads a
 * folder's identity from the file system.
 */
#include "ui/folderpaths.h"

#include <QDir>
#include <QFile>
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
    if (!info.exists())
        return {};
    return info.absoluteDir().absolutePath();
}

QString folderPrefix(const QString &folderText)
{
    // An empty text gives "./", the current directory.
    return QDir(folderText).path() + QLatin1Char('/');
}

QStringList folderEntries(const QString &folder, const QStringList &patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files, QDir::NoSort);
}

QString outputPathFor(const QString &prefix, const QString &fileName, const QString &extension)
{
    // baseName() stops at the first dot: prefix "/card/", file "cam0.21.ts" and extension ".mp4"
    // give "/card/cam0.mp4".
    return prefix + QFileInfo(fileName).baseName() + extension;
}

FolderIdentity identityOfFolder(const QString &folder)
{
#ifdef Q_OS_WIN
    return FolderIdentity::of(std::filesystem::path(QDir::toNativeSeparators(folder).toStdWString()));
#else
    return FolderIdentity::of(std::filesystem::path(QFile::encodeName(folder).toStdString()));
#endif
}
