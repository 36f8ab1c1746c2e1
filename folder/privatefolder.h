#pragma once

#include <QString>

// This user's own folders and files, told apart from anyone else's where other
// users can write too, as in the temporary folder that every user shares.
// Nothing here follows a link.

// What names a folder of this user's own in a place that users share.
QString userTag();

// Makes folder with only its owner allowed in, unless something already stands
// at its path; then empty when it is a real folder of this user's that no one
// else can write to, or else why it is not.
QString claimPrivateFolder(const QString &folder);

// A real folder, not a link to one, that belongs to this user.
bool isOwnFolder(const QString &folder);

// A plain file, not a link, that belongs to this user.
bool isOwnFile(const QString &file);
