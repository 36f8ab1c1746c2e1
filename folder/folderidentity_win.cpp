/*
 * Opens the folder just long enough to read its volume serial number and file index, which
 * together form its identity. If either step fails, or the path leads to a plain file, the
 * default, invalid identity is returned.
 */
#include "folder/folderidentity.h"

#include <windows.h>

#include <memory>
#include <type_traits>

namespace {

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

} // namespace

FolderIdentity FolderIdentity::of(const std::filesystem::path &folder)
{
    FolderIdentity identity;
    // A folder opens only with backup semantics; sharing everything lets
    // others rename or delete it meanwhile, as they could without us.
    const HANDLE opened = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return identity;
    // Wrapped only after the check above: INVALID_HANDLE_VALUE is not null, so the deleter would
    // run on it.
    const OwnedHandle handle(opened);
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(handle.get(), &information)
        || !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return identity;
    identity.valid = true;
    identity.volumeNumber = information.dwVolumeSerialNumber;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 2
    // give 0x100000002.
    identity.fileNumber = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return identity;
}
