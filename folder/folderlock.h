#pragma once

#include <QString>

#include <memory>

class FolderIdentity;
class QLockFile;

// One run per folder at a time, across all windows and instances of the same user.
// The lock lives beside the user's other caches rather than on the card, which
// may be read-only.
struct FolderLock
{
    // Held while it lives; null where it was not taken.
    std::unique_ptr<QLockFile> lock;
    // Another run holds the folder.
    bool heldElsewhere = false;
    // Where the lock is kept, and why none could be taken there (empty when taken
    // or held elsewhere).
    QString lockFolder;
    QString problem;
    // No user folder was found, so the lock is kept in a fallback folder.
    bool fellBack = false;
    // The lock folder is there and usable, whatever became of the lock itself.
    bool lockFolderReady = false;

    static FolderLock take(const FolderIdentity &folder);
};
