/*
 * Reads a file's times by path and sets them by open handle, converting between FILETIME units and
 * the nanoseconds of FileTimes in both directions.
 */
#include "folder/filetimes.h"

#include "folder/nativepath.h"
#include "folder/systemreason_win.h"

#include <QString>

#include <windows.h>

namespace {

// A FILETIME counts 100 ns from 1601-01-01 UTC.
constexpr qint64 unitsFrom1601To1970 = 116444736000000000;
constexpr qint64 nanosecondsPerUnit = 100;

qint64 nanoseconds(const FILETIME &time)
{
    // The high half is widened before the shift, as shifting a 32-bit DWORD by 32 is undefined.
    const qint64 units = qint64((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (units - unitsFrom1601To1970) * nanosecondsPerUnit;
}

// Nothing for a time before 1601, which no FILETIME holds.
std::optional<FILETIME> fileTimeOf(qint64 time)
{
    // Division rounds toward zero, so a time before 1970 with a remainder goes one unit further
    // down: -150 ns gives -1, then -2, which stands for -200 ns.
    qint64 units = time / nanosecondsPerUnit;
    if (time % nanosecondsPerUnit < 0)
        --units;
    units += unitsFrom1601To1970;
    if (units < 0)
        return std::nullopt;
    FILETIME result;
    result.dwLowDateTime = DWORD(quint64(units) & 0xFFFFFFFF);
    result.dwHighDateTime = DWORD(quint64(units) >> 32);
    return result;
}

} // namespace

std::optional<FileTimes> fileTimesOf(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(nativePathOf(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return FileTimes{nanoseconds(data.ftLastAccessTime), nanoseconds(data.ftLastWriteTime),
                     nanoseconds(data.ftCreationTime)};
}

QString setFileTimes(std::intptr_t file, const FileTimes &times)
{
    const std::optional<FILETIME> accessed = fileTimeOf(times.accessed);
    const std::optional<FILETIME> modified = fileTimeOf(times.modified);
    // A birth time that is absent or before 1601 ends as a null pointer in the call, and the other
    // times are still set.
    const std::optional<FILETIME> created = times.born ? fileTimeOf(*times.born) : std::nullopt;
    // A null time is left as it is.
    if (SetFileTime(reinterpret_cast<HANDLE>(file), created ? &*created : nullptr, accessed ? &*accessed : nullptr,
                    modified ? &*modified : nullptr))
        return QString();
    return lastSystemReason();
}
