/*
 * Turns slashes into backslashes, then the text into a wide string.
 */
#include "folder/nativepath.h"

#include <QDir>

NativePath nativePathOf(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}
