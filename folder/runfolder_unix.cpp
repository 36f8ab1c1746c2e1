#include "folder/runfolder.h"

#include "folder/descriptor_unix.h"
#include "folder/filetimes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemReason()
{
    return qt_error_string(errno);
}

int descriptor(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

// A signal that arrives while the disk is being waited for interrupts only the wait.
template<typename Call>
int retried(Call call)
{
    int result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

} // namespace

RunFolder::RunFolder(const QString &path)
    : path(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'))
{
    const int opened = ::open(QFile::encodeName(this->path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        error = systemReason();
    else
        handle = opened;
}

RunFolder::~RunFolder()
{
    if (handle >= 0)
        ::close(descriptor(handle));
}

QString RunFolder::remove(const QString &name) const
{
    if (handle < 0)
        return error;
    if (::unlinkat(descriptor(handle), QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT)
        return QString();
    return systemReason();
}

QString RunFolder::flushData(const QString &name, const FileTimes *dates, QString *datesRefused) const
{
    if (handle < 0)
        return error;
    const Descriptor file(::openat(descriptor(handle), QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return systemReason();
    if (dates) {
        const QString refused = setFileTimes(file.get(), *dates);
        if (datesRefused)
            *datesRefused = refused;
    }
    // Also reports a write that failed on its way to the disk after the writer closed
    // the file. Only a whole flush takes the times along; the data's alone need not.
    const int flushed = retried([&file, dates] { return dates ? ::fsync(file.get()) : ::fdatasync(file.get()); });
    return flushed == 0 ? QString() : systemReason();
}

QString RunFolder::rename(const QString &from, const QString &to) const
{
    if (handle < 0)
        return error;
    if (::renameat(descriptor(handle), QFile::encodeName(from).constData(), descriptor(handle),
                   QFile::encodeName(to).constData())
        == 0)
        return QString();
    return systemReason();
}

QString RunFolder::flushEntries() const
{
    if (handle < 0)
        return error;
    if (retried([this] { return ::fsync(descriptor(handle)); }) == 0)
        return QString();
    // A file system that offers no flush of a folder (EINVAL) has nothing more to wait
    // for; refusing would fail every file on it.
    if (errno == EINVAL)
        return QString();
    return systemReason();
}
