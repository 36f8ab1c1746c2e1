#include "folder/privatefolder.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// lstat: a link is looked at itself, never what it leads to.
bool lookAt(const QString &path, struct stat &status)
{
    return lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString userTag()
{
    return QString::number(geteuid());
}

QString claimPrivateFolder(const QString &folder)
{
    // The umask can only take permissions away, so the folder is owner-only from
    // its first moment; one that stands there already is judged as it is.
    if (mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return folder + QStringLiteral(" cannot be made: ") + systemReason();
    struct stat status {};
    if (!lookAt(folder, status))
        return folder + QStringLiteral(" cannot be looked at: ") + systemReason();
    if (S_ISLNK(status.st_mode))
        return folder + QStringLiteral(" is a link");
    if (!S_ISDIR(status.st_mode))
        return folder + QStringLiteral(" is not a folder");
    if (status.st_uid != geteuid())
        return folder + QStringLiteral(" belongs to another user");
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return folder + QStringLiteral(" can be written to by other users");
    return QString();
}

bool isOwnFolder(const QString &folder)
{
    struct stat status {};
    return lookAt(folder, status) && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
}

bool isOwnFile(const QString &file)
{
    struct stat status {};
    return lookAt(file, status) && S_ISREG(status.st_mode) && status.st_uid == geteuid();
}
