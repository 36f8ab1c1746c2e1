#pragma once

#include <QString>

#include <cstdint>

struct FileTimes;

// The folder a run writes in, held open while the run works in it. Files are
// removed and renamed through the held folder, so a folder moved meanwhile keeps
// nothing half-made at its new place; on Windows the held folder cannot be moved
// or deleted at all. It is also where written data is made durable: a file gets
// its final name only once its data is on the disk, and the name itself is on the
// disk before anything that relies on it happens (a power cut, a flat battery or a
// card pulled out at the verdict then loses nothing the log called done).
// Every operation returns an empty text, or the system's reason for its failure.
class RunFolder
{
public:
    explicit RunFolder(const QString &path);
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    // Why the folder could not be opened; empty while it is held.
    QString openError() const { return error; }

    // A name that is already gone counts as removed.
    QString remove(const QString &name) const;
    // Waits until the named file's data, written by this or another program, is on the disk.
    // Given dates, it first gives the file those times, so that they reach the disk with
    // the data; a file system that refuses them leaves its reason in datesRefused, and
    // the flush goes on all the same.
    QString flushData(const QString &name, const FileTimes *dates = nullptr, QString *datesRefused = nullptr) const;
    // Gives a file another name in the folder, replacing any file under that name.
    QString rename(const QString &from, const QString &to) const;
    // Waits until the folder's entries, a rename's new name among them, are on the disk.
    QString flushEntries() const;

private:
    QString path; // ends in "/"
    // A descriptor on Linux and Unix, a HANDLE on Windows; -1 when not open.
    std::intptr_t handle = -1;
    QString error;
};
