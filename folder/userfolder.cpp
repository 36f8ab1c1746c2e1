/*
 * Picks the folder for a user's own files, falling back to a per-user one under the temporary
 * folder. userFolder gathers the system's answers and chooseUserFolder judges them. Choosing
 * creates nothing, so unusableUserFolder has to run before a fallback is used.
 */
#include "folder/userfolder.h"

#include "folder/privatefolder.h"

#include <QDir>

namespace {

bool liesIn(const QString &path, const QString &folder)
{
    QString prefix = QDir::cleanPath(folder);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    // Both sides end in a slash, so /home/anna does not lie in /home/ann, yet a folder lies in
    // itself.
    return (QDir::cleanPath(path) + QLatin1Char('/')).startsWith(prefix);
}

bool isRoot(const QString &path)
{
    // Empty is tested first because QDir takes an empty path as the working directory.
    return path.isEmpty() || QDir(path).isRoot();
}

} // namespace

UserFolder chooseUserFolder(const QString &location, const QString &home, const QString &temporary,
                            const QString &user)
{
    // Named for the user, so that each user has one; another user may still have
    // made it first, which unusableUserFolder finds.
    if (isRoot(location) || (isRoot(home) && liesIn(location, home)))
        return UserFolder{QDir::cleanPath(temporary + QStringLiteral("/velmor-") + user), true};
    return UserFolder{location, false};
}

UserFolder userFolder(QStandardPaths::StandardLocation location)
{
    return chooseUserFolder(QStandardPaths::writableLocation(location), QDir::homePath(), QDir::tempPath(),
                            userTag());
}

QString unusableUserFolder(const UserFolder &folder)
{
    return folder.fellBack ? claimPrivateFolder(folder.path) : QString();
}
