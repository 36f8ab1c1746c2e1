#include "folder/folderidentity.h"

#include <sys/stat.h>

FolderIdentity FolderIdentity::of(const std::filesystem::path &folder)
{
    FolderIdentity identity;
    struct stat status {};
    // stat follows links, so a link to the folder is the folder.
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return identity;
    identity.valid = true;
    identity.volumeNumber = static_cast<std::uint64_t>(status.st_dev);
    identity.fileNumber = static_cast<std::uint64_t>(status.st_ino);
    return identity;
}
