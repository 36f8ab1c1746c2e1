/*
 * Encodes the path as Qt encodes file names for system calls.
 */
#include "folder/nativepath.h"

#include <QFile>

NativePath nativePathOf(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}
