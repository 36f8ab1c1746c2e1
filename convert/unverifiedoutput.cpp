/*
 * Gives an unchecked output its lasting name, flushing its data before the rename and the folder's
 * entries after it.
 */
#include "convert/unverifiedoutput.h"

#include "folder/runfolder.h"

#include <QFileInfo>

QString unverifiedName(const QString &partialPath)
{
    // Eight characters go whatever they are, so the path must end in .partial; inner dots survive,
    // a.b.mp4.partial giving a.b.unverified.mp4.
    const QFileInfo output(partialPath.chopped(int(qstrlen(".partial"))));
    return output.completeBaseName() + QStringLiteral(".unverified.") + output.suffix();
}

QString keepUnverified(const RunFolder &folder, const QString &partialPath, const FileTimes *dates)
{
    if (!QFileInfo::exists(partialPath))
        return QString();
    const QString name = unverifiedName(partialPath);
    const QString partialName = QFileInfo(partialPath).fileName();
    if (!folder.flushData(partialName, dates).isEmpty() || !folder.rename(partialName, name).isEmpty())
        return QString();
    folder.flushEntries();
    return name;
}
