/*
 * Reads the raw directory entries and keeps a name with a wanted ending only if decoding and
 * re-encoding it changes its bytes. Such names are escaped for display and sorted; a folder that
 * cannot be opened gives an empty list.
 */
#include "folder/undecodablenames.h"

#include <QFile>

#include <algorithm>
#include <memory>

#include <dirent.h>

namespace {

struct DirectoryCloser
{
    void operator()(DIR *directory) const { closedir(directory); }
};

// Bytes outside printable ASCII become two hex digits, so 0x0A shows as \x0a.
QString shown(const QByteArray &name)
{
    QString text;
    for (const char byte : name) {
        const uchar value = uchar(byte);
        text += value >= 0x20 && value < 0x7F ? QString(QLatin1Char(byte))
                                                : QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

QStringList undecodableNames(const QString &folder, const QStringList &extensions)
{
    QStringList found;
    const std::unique_ptr<DIR, DirectoryCloser> directory(opendir(QFile::encodeName(folder).constData()));
    if (!directory)
        return found;
    while (const dirent *entry = readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        const bool wanted = std::any_of(extensions.cbegin(), extensions.cend(), [&name](const QString &extension) {
            return name.toLower().endsWith(extension.toLatin1().toLower());
        });
        // A lossy decoding does not lead back to the same bytes.
        if (wanted && QFile::encodeName(QFile::decodeName(name)) != name)
            found << shown(name);
    }
    found.sort();
    return found;
}
