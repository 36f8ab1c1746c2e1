#include "join/writerprobe.h"

#include <windows.h>

// Sharing reads only: the open fails while any handle may write the file.
WriterProbe::Answer WriterProbe::ask(const NativePath &path)
{
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return Answer::NoWriter;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION ? Answer::Writer : Answer::Unknown;
}
