/*
 * Tells the true end of a file from a read that failed or came up empty too early, so a loop stops
 * on 0 or -1 and finds the reason already worded in failure.
 */
#include "convert/checkedread.h"

#include <QFile>
#include <QFileInfo>

qint64 checkedRead(QFile &file, char *data, qint64 maxBytes, qint64 end, QString &failure)
{
    // Taken before the read, because the message names where the read began.
    const qint64 at = file.pos();
    const qint64 got = file.read(data, maxBytes);
    if (got < 0) {
        failure = readFailure(file.fileName(), at, file.errorString());
        return -1;
    }
    // With end 1000, an empty read at 600 is a failure and one at 1000 the normal end. A maxBytes
    // of 0 before end fails here too.
    if (got == 0 && at < end) {
        failure = earlyEnd(file.fileName(), at, end);
        return -1;
    }
    return got;
}

QString readFailure(const QString &path, qint64 at, const QString &systemReason)
{
    return QStringLiteral("could not read ") + QFileInfo(path).fileName() + QStringLiteral(" at byte ")
        + QString::number(at) + QStringLiteral(": ") + systemReason;
}

QString earlyEnd(const QString &path, qint64 at, qint64 end)
{
    return QFileInfo(path).fileName() + QStringLiteral(" ended at byte ") + QString::number(at)
        + QStringLiteral(" of ") + QString::number(end);
}
