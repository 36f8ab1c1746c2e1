#include "folder/folderpaths.h"

#include "folder/nativepath.h"
#include "folder/pathlimit.h"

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

enum class Kind { Source, Special, BeyondPathLimit };

// The longest name a file system gives, in the units of either system.
constexpr int longestName = 255;

Kind kindOf(const QFileInfo &entry, bool mayBeBeyondLimit)
{
    if (mayBeBeyondLimit && isBeyondPathLimit(entry.filePath()))
        return Kind::BeyondPathLimit;
    return entry.isFile() ? Kind::Source : Kind::Special;
}

// Looked at by their status alone: opening a pipe without a writer would block.
QStringList entriesThat(Kind kind, const QString &folder, const QStringList &patterns)
{
    // Only a folder this deep can hold a name whose path is too long to open.
    const bool mayBeBeyondLimit = isBeyondPathLimit(folderPrefix(folder) + QString(longestName, QLatin1Char('x')));
    if (kind == Kind::BeyondPathLimit && !mayBeBeyondLimit)
        return {};
    // The listing's own status of each entry tells, without a second look at it.
    QStringList chosen;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(patterns, QDir::Files | QDir::System, QDir::NoSort)) {
        if (kindOf(entry, mayBeBeyondLimit) == kind)
            chosen << entry.fileName();
    }
    return chosen;
}

} // namespace

QStringList folderEntries(const QString &folder, const QStringList &patterns)
{
    return entriesThat(Kind::Source, folder, patterns);
}

QStringList specialEntries(const QString &folder, const QStringList &patterns)
{
    return entriesThat(Kind::Special, folder, patterns);
}

QStringList entriesBeyondPathLimit(const QString &folder, const QStringList &patterns)
{
    return entriesThat(Kind::BeyondPathLimit, folder, patterns);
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

bool isStillFolder(const QString &folder, const FolderIdentity &identity)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && identityOfFolder(folder) == identity;
}
