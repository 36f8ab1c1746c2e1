#pragma once

#include <QStandardPaths>
#include <QString>

// Where one user's own files of a kind go.
struct UserFolder
{
    QString path;
    bool fellBack = false; // no folder of the user's was found: path is the system's temporary folder

    bool operator==(const UserFolder &other) const { return path == other.path && fellBack == other.fellBack; }
};

// The writable location of that kind, or the system's temporary folder when it
// does not lead to a folder of the user's (no home, as with HOME unset, puts
// every location at the root of the file system, which all users share).
UserFolder userFolder(QStandardPaths::StandardLocation location);

// The rule itself: location as Qt gives it, with the user's home and the temporary folder.
UserFolder chooseUserFolder(const QString &location, const QString &home, const QString &temporary);
