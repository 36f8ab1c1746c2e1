#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

// A small tmpfs mounted over a folder for the length of a test, so that a disk can
// fill up or turn read-only as a card does. Mounting needs root (or the right to
// mount); error() says why it failed. Unmounted, lazily, when it goes.
class ScratchMount
{
public:
    ScratchMount(const QString &folder, qint64 bytes)
        : folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted = ::mount("tmpfs", this->folder.constData(), "tmpfs", 0, options.constData()) == 0;
        if (!mounted)
            failure = QString::fromLocal8Bit(std::strerror(errno));
    }

    ~ScratchMount()
    {
        if (mounted)
            ::umount2(folder.constData(), MNT_DETACH);
    }

    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool isMounted() const { return mounted; }
    QString error() const { return failure; }

    bool makeReadOnly() { return ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    const QByteArray folder;
    bool mounted = false;
    QString failure;
};

// Fills the file system that holds path until it refuses, then frees all but
// spareBytes of the filler again. False when the filler cannot be written.
inline bool fillDiskLeaving(const QString &path, qint64 spareBytes)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, '\0');
    while (filler.write(block) == block.size()) {
    }
    return filler.size() > spareBytes && filler.resize(filler.size() - spareBytes);
}
