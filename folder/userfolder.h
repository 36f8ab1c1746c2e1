#pragma once

#include <QStandardPaths>
#include <QString>

// Where one user's own files of a kind go.
struct UserFolder
{
    QString path;
    // No folder of the user's was found: path is a folder of VELMOR's own for this
    // user in the system's temporary folder, which every user shares.
    bool fellBack = false;

    bool operator==(const UserFolder &other) const { return path == other.path && fellBack == other.fellBack; }
};

// The writable location of that kind, or the fallback in the temporary folder
// when it does not lead to a folder of the user's (no home, as with HOME unset,
// puts every location at the root of the file system, which all users share).
UserFolder userFolder(QStandardPaths::StandardLocation location);

// The rule itself: location as Qt gives it, with the user's home, the temporary
// folder and what tells this user's fallback from other users' (userTag).
UserFolder chooseUserFolder(const QString &location, const QString &home, const QString &temporary,
                            const QString &user);

// Empty when folder may hold the user's own files, or else why not. The fallback
// may only as a folder of this user's alone: it is made so when it is not there
// yet, and refused when something else stands at its path.
QString unusableUserFolder(const UserFolder &folder);
