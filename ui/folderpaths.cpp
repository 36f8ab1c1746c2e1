#include "ui/folderpaths.h"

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
