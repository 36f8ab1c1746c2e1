#include "folder/runfolder.h"

#include "folder/filetimes.h"
#include "folder/nativepath.h"
#include "folder/systemreason_win.h"

#include <windows.h>

namespace {

HANDLE native(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

RunFolder::RunFolder(const QString &path)
    : path(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'))
{
    // Reading the folder with no FILE_SHARE_DELETE keeps anyone from moving, renaming
    // or deleting it while it is held; its files can still be changed as before.
    const HANDLE opened = CreateFileW(nativePathOf(this->path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        error = lastSystemReason();
    else
        handle = reinterpret_cast<std::intptr_t>(opened);
}

RunFolder::~RunFolder()
{
    if (handle != -1)
        CloseHandle(native(handle));
}

// The held folder cannot move, so its path leads to it for as long as it is held.

QString RunFolder::remove(const QString &name) const
{
    if (handle == -1)
        return error;
    if (DeleteFileW(nativePathOf(path + name).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return QString();
    return lastSystemReason();
}

QString RunFolder::flushData(const QString &name, const FileTimes *dates, QString *datesRefused) const
{
    if (handle == -1)
        return error;
    // Only a handle that may write can flush.
    const HANDLE file = CreateFileW(nativePathOf(path + name).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastSystemReason();
    if (dates) {
        const QString refused = setFileTimes(reinterpret_cast<std::intptr_t>(file), *dates);
        if (datesRefused)
            *datesRefused = refused;
    }
    // Writes the times along with the data.
    const QString reason = FlushFileBuffers(file) ? QString() : lastSystemReason();
    CloseHandle(file);
    return reason;
}

QString RunFolder::rename(const QString &from, const QString &to) const
{
    if (handle == -1)
        return error;
    // Write-through returns only once the move is on the disk, so the folder needs
    // no flush of its own after it: Windows documents none for a folder, and a
    // flush of the whole volume needs administrator rights.
    if (MoveFileExW(nativePathOf(path + from).c_str(), nativePathOf(path + to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return QString();
    return lastSystemReason();
}

QString RunFolder::flushEntries() const
{
    // Every rename was written through (see rename).
    return handle == -1 ? error : QString();
}
