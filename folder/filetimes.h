#pragma once

#include <QtGlobal>

#include <cstdint>
#include <optional>

class QString;

// A file's times, in nanoseconds since 1970-01-01 00:00 UTC.
struct FileTimes
{
    qint64 accessed = 0;
    qint64 modified = 0;
    // When the file was made, where its file system keeps that: FAT, exFAT and NTFS
    // do, and on Linux ext4, XFS and others through statx. Nothing elsewhere.
    std::optional<qint64> born;

    bool operator==(const FileTimes &other) const
    {
        return accessed == other.accessed && modified == other.modified && born == other.born;
    }
};

// The times of the file at path; nothing when it cannot be looked at.
std::optional<FileTimes> fileTimesOf(const QString &path);

// Gives an open file (a descriptor on Linux and Unix, a HANDLE on Windows) the
// access and modification times of times and, where the system lets a creation
// time be set (Windows), born as that. Returns an empty text, or the system's reason.
QString setFileTimes(std::intptr_t file, const FileTimes &times);
