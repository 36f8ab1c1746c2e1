#pragma once

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

// A file's dates set and read through Qt, apart from VELMOR's own calls, to the millisecond.

inline bool setFileDates(const QString &path, const QDateTime &accessed, const QDateTime &modified)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(accessed, QFileDevice::FileAccessTime)
        && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

struct FileDates
{
    QDateTime accessed;
    QDateTime modified;
    QDateTime born; // invalid where the file system keeps no birth time
};

inline FileDates fileDatesOf(const QString &path)
{
    const QFileInfo info(path);
    return {info.lastRead().toUTC(), info.lastModified().toUTC(), info.birthTime().toUTC()};
}

// Whether the system keeps a creation time set on a file in folder. Windows does;
// Linux sets none, and Wine shows a file's modification time as its creation.
inline bool keepsSetBirthTimes(const QString &folder)
{
    const QString path = folder + QStringLiteral("/birth-probe");
    const QDateTime born = QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
    bool kept = false;
    {
        QFile file(path);
        kept = file.open(QIODevice::WriteOnly) && file.setFileTime(born, QFileDevice::FileBirthTime);
    }
    kept = kept && QFileInfo(path).birthTime() == born;
    QFile::remove(path);
    return kept;
}
