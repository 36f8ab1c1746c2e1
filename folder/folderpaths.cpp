#include "folder/folderpaths.h"

#include "folder/nativepath.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString folderForDroppedUrl(const QUrl &url)
{
    return folderForPath(url.toLocalFile());
}

QString folderForPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.isDir())
        return QDir(path).absolutePath();
    if (!info.exists())
        return {};
    return info.absoluteDir().absolutePath();
}

QString folderFromArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        const QString folder = folderForPath(argument);
        if (!folder.isEmpty())
            return folder;
    }
    return {};
}

QString folderPrefix(const QString &folderText)
{
    const QString path = QDir(folderText).path();
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

namespace {

// Looked at by their status alone: opening a pipe without a writer would block.
QStringList entriesThat(bool regular, const QString &folder, const QStringList &patterns)
{
    // The listing's own status of each entry tells, without a second look at it.
    QStringList chosen;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(patterns, QDir::Files | QDir::System, QDir::NoSort)) {
        if (entry.isFile() == regular)
            chosen << entry.fileName();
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

bool isStillFolder(const QString &folder, const FolderIdentity &identity)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && identityOfFolder(folder) == identity;
}
