#pragma once

#include <cstdint>
#include <filesystem>

// Which folder a path leads to, whatever the path: two paths to one folder
// (a link, a bind mount, another drive letter) give equal identities, and a
// new folder made at the path of an old one gives another. Plain standard C++,
// so that each platform's piece builds without Qt.
class FolderIdentity
{
public:
    // Invalid when there is no folder at the path or it cannot be looked at.
    static FolderIdentity of(const std::filesystem::path &folder);

    bool isValid() const { return valid; }
    // Device (volume serial number on Windows) and inode (file index).
    std::uint64_t volume() const { return volumeNumber; }
    std::uint64_t file() const { return fileNumber; }

    // Invalid identities are equal to nothing, not even to each other.
    bool operator==(const FolderIdentity &other) const
    {
        return valid && other.valid && volumeNumber == other.volumeNumber && fileNumber == other.fileNumber;
    }
    bool operator!=(const FolderIdentity &other) const { return !(*this == other); }

private:
    bool valid = false;
    std::uint64_t volumeNumber = 0;
    std::uint64_t fileNumber = 0;
};
