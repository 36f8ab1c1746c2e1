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
    if (!info.exists())
        return {};
    return info.absoluteDir().absolutePath();
}

QString folderPrefix(const QString &folderText)
{
    return QDir(folderText).path() + QLatin1Char('/');
}

namespace {

// Looked at by their status alone: opening a pipe without a writer would block.
QStringList entriesThat(bool regular, const QString &folder, const QStringList &patterns)
{
    const QDir directory(folder);
    QStringList chosen;
    for (const QString &name : directory.entryList(patterns, QDir::Files | QDir::System, QDir::NoSort)) {
        if (QFileInfo(directory.filePath(name)).isFile() == regular)
            chosen << name;
    }
    return chosen;
}

} // namespace

QStringList folderEntries(const QString &folder, const QStringList &patterns)
{
    return entriesThat(true, folder, patterns);
}

QStringList specialEntries(const QString &folder, const QStringList &patterns)
{
    return entriesThat(false, folder, patterns);
}

QString outputPathFor(const QString &prefix, const QString &fileName, const QString &extension)
{
    return prefix + QFileInfo(fileName).baseName() + extension;
}

FolderIdentity identityOfFolder(const QString &folder)
{
    return FolderIdentity::of(std::filesystem::path(nativePathOf(folder)));
}
