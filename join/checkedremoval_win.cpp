/*
 * Deletes a file through one handle that is held from the check to the deletion. The sharing mode
 * of that handle keeps writers out, so size and time cannot go stale between comparison and
 * deletion. When the handle is refused, the error code and, for a sharing violation, WriterProbe
 * decide which outcome is reported.
 */
#include "join/checkedremoval.h"

#include <windows.h>

namespace {

// Closes the handle on every return path of remove(). It cannot be copied, as two owners would
// close the same handle twice.
class Handle
{
public:
    explicit Handle(HANDLE handle)
        : handle(handle)
    {
    }
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return handle; }

private:
    const HANDLE handle;
};

std::int64_t msecsSinceEpoch(const FILETIME &time)
{
    constexpr std::int64_t ticksTo1970 = 116444736000000000LL; // 100 ns ticks from 1601
    const std::int64_t ticks = (std::int64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Ten thousand ticks of 100 ns make a millisecond: 15000000 ticks past the start of 1970 give
    // 1500.
    return (ticks - ticksTo1970) / 10000;
}

void describe(DWORD sizeHigh, DWORD sizeLow, const FILETIME &modified, CheckedRemoval::Result &result)
{
    result.exists = true;
    result.size = (std::int64_t(sizeHigh) << 32) | sizeLow;
    result.modifiedMsecs = msecsSinceEpoch(modified);
}

} // namespace

// The handle shares reading and deletion only: it cannot be had while anyone may
// write the file, and while it is open nobody can open the file for writing.
CheckedRemoval::Result CheckedRemoval::remove(const NativePath &path, const Expected &expected)
{
    Result result;
    // DELETE access is asked for here because setting the disposition further down needs it.
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // Read at once, before another system call can overwrite it.
        const DWORD error = ::GetLastError();
        result.error = int(error);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            result.outcome = Outcome::Changed;
        // A reader that does not share deletion refuses the handle too; it is no writer.
        else if (error == ERROR_SHARING_VIOLATION && WriterProbe::ask(path) == WriterProbe::Answer::Writer)
            result.outcome = Outcome::Written;
        // There is no handle to ask, so the size and time of a file being written are looked up by
        // path. If that fails too, exists stays false and the outcome is still Written.
        WIN32_FILE_ATTRIBUTE_DATA attributes = {};
        if (result.outcome == Outcome::Written
            && ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
            describe(attributes.nFileSizeHigh, attributes.nFileSizeLow, attributes.ftLastWriteTime, result);
        }
        return result;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!::GetFileInformationByHandle(file.get(), &information)) {
        result.error = int(::GetLastError());
        return result;
    }
    describe(information.nFileSizeHigh, information.nFileSizeLow, information.ftLastWriteTime, result);
    if (result.size != expected.size || result.modifiedMsecs != expected.modifiedMsecs) {
        result.outcome = Outcome::Changed;
        return result;
    }
    FILE_DISPOSITION_INFO disposition = {};
    // This marks the file for deletion; it goes once its handles are closed, ours at the end of
    // this method.
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        result.error = int(::GetLastError());
        return result;
    }
    result.outcome = Outcome::Removed;
    return result;
}
