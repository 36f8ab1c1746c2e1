#include "folder/privatefolder.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

// The places this is asked about are the user's known folders and the user's own
// temporary folder inside them, which other users cannot enter: what stands there
// is the user's, and is taken as given. Links and junctions are still never
// gone through.

namespace {

// A link or a junction is a reparse point.
DWORD attributesOf(const QString &path)
{
    return GetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
}

bool isPlain(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

} // namespace

QString userTag()
{
    wchar_t name[256 + 1] = {};
    DWORD size = sizeof name / sizeof name[0];
    if (!GetUserNameW(name, &size))
        return QStringLiteral("user");
    return QString::fromWCharArray(name);
}

QString claimPrivateFolder(const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder))
        return shown + QStringLiteral(" cannot be made");
    const DWORD attributes = attributesOf(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return shown + QStringLiteral(" is a link");
    if (!isPlain(attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return shown + QStringLiteral(" is not a folder");
    return QString();
}

bool isOwnFolder(const QString &folder)
{
    const DWORD attributes = attributesOf(folder);
    return isPlain(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isOwnFile(const QString &file)
{
    const DWORD attributes = attributesOf(file);
    return isPlain(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
