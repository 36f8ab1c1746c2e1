#include "folder/filetimes.h"

#include "folder/birthtime.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr qint64 nanosecondsPerSecond = 1000000000;

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * nanosecondsPerSecond + time.tv_nsec;
}

// Rounded down, so that a time before 1970 keeps its nanoseconds within 0 to 999999999.
timespec timespecOf(qint64 time)
{
    qint64 seconds = time / nanosecondsPerSecond;
    qint64 rest = time % nanosecondsPerSecond;
    if (rest < 0) {
        --seconds;
        rest += nanosecondsPerSecond;
    }
    timespec result{};
    result.tv_sec = time_t(seconds);
    result.tv_nsec = long(rest);
    return result;
}

} // namespace

std::optional<FileTimes> fileTimesOf(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    if (::stat(native.constData(), &status) != 0)
        return std::nullopt;
    return FileTimes{nanoseconds(status.st_atim), nanoseconds(status.st_mtim), birthTimeOf(native.constData())};
}

QString setFileTimes(std::intptr_t file, const FileTimes &times)
{
    // A birth time is the file system's own to give; no call sets it.
    const timespec both[2] = {timespecOf(times.accessed), timespecOf(times.modified)};
    if (::futimens(int(file), both) == 0)
        return QString();
    return qt_error_string(errno);
}
