/*
 * Words the failures of a run and keeps the count its verdict is made from. Counting happens in
 * one place, the list overload of failed(), which the other calls reach directly or through
 * folderUnreadable(). A file or join lost with its folder only logs its own line and leaves the
 * counting to the folder's error.
 */
#include "run/runfailures.h"

#include <QDir>

QString conversionFailureLine(const QString &fileName, const QString &cause, const QString &consequence)
{
    QStringList parts{QStringLiteral("Failed to convert ") + fileName};
    // Joining only the parts that hold text avoids a stray dash: an empty cause with the
    // consequence "disk full" gives "Failed to convert a.ts - disk full".
    for (const QString &part : {cause, consequence}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" - ")) + QLatin1Char('\n');
}

RunFailures::RunFailures(std::function<void(const QString &)> log)
    : log(std::move(log))
{
}

void RunFailures::failed(const QString &line)
{
    // The explicit list picks the other overload; passing the line on as it is would call this
    // method again without end.
    failed(QStringList{line});
}

void RunFailures::failed(const QStringList &lines)
{
    ++failures;
    for (const QString &line : lines)
        log(line);
}

void RunFailures::fileFailed(const QString &fileName, const QString &cause, const QString &consequence)
{
    failed(conversionFailureLine(fileName, cause, consequence));
}

void RunFailures::folderUnreadable(const QString &folder, FolderLoss when)
{
    if (folderReported)
        return;
    // Set before failed() logs, so a nested call cannot count the folder twice. The first caller's
    // wording stands.
    folderReported = true;
    failed(QStringLiteral("ERROR: the folder ") + QDir::toNativeSeparators(folder)
           + (when == FolderLoss::BeforeRun
                  ? QStringLiteral(" cannot be read - nothing in it was converted.\n")
                  : QStringLiteral(" cannot be read any more - what was left of the run in it was not done.\n")));
}

void RunFailures::fileLostWithFolder(const QString &fileName, const QString &cause, const QString &folder)
{
    log(conversionFailureLine(fileName, cause));
    // Two files lost with one folder give two lines, one folder error and a count of 1.
    folderUnreadable(folder, FolderLoss::DuringRun);
}

void RunFailures::joinLostWithFolder(const QString &joinedPath, const QString &folder)
{
    log(QStringLiteral("Failed to concatenate ") + QDir::toNativeSeparators(joinedPath)
        + QStringLiteral(" - its folder went away while it was joined (card pulled out or folder moved?)\n"));
    folderUnreadable(folder, FolderLoss::DuringRun);
}
