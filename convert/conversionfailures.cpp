/*
 * Words, logs and counts the failures of a run. The public reports end in failed(), which adds one
 * failure however many lines it logs, or in folderUnreadable(), which does so once for the
 * object's life. Files and joins lost along with their folder are logged by name, but only the
 * folder is counted.
 */
#include "convert/conversionfailures.h"

#include <QDir>

QString conversionFailureLine(const QString &fileName, const QString &cause, const QString &consequence)
{
    QStringList parts{QStringLiteral("Failed to convert ") + fileName};
    // With no cause, the consequence follows the name directly: "Failed to convert a.ts -
    // skipped".
    for (const QString &part : {cause, consequence}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" - ")) + QLatin1Char('\n');
}

ConversionFailures::ConversionFailures(std::function<void(const QString &)> log)
    : log(std::move(log))
{
}

void ConversionFailures::failed(const QString &line)
{
    failed(QStringList{line});
}

void ConversionFailures::failed(const QStringList &lines)
{
    ++failures;
    for (const QString &line : lines)
        log(line);
}

void ConversionFailures::fileFailed(const QString &fileName, const QString &cause, const QString &consequence)
{
    failed(conversionFailureLine(fileName, cause, consequence));
}

void ConversionFailures::folderUnreadable(const QString &folder, FolderLoss when)
{
    // Many steps can run into the same lost folder; only the first report is logged and counted.
    if (folderReported)
        return;
    folderReported = true;
    failed(QStringLiteral("ERROR: the folder ") + QDir::toNativeSeparators(folder)
           + (when == FolderLoss::BeforeRun
                  ? QStringLiteral(" cannot be read - nothing in it was converted.\n")
                  : QStringLiteral(" cannot be read any more - what was left of the run in it was not done.\n")));
}

void ConversionFailures::fileLostWithFolder(const QString &fileName, const QString &cause, const QString &folder)
{
    // Goes to log rather than fileFailed(), which would count it: three files lost with the folder
    // give three lines and one failure.
    log(conversionFailureLine(fileName, cause));
    folderUnreadable(folder, FolderLoss::DuringRun);
}

void ConversionFailures::joinLostWithFolder(const QString &joinedPath, const QString &folder)
{
    log(QStringLiteral("Failed to concatenate ") + QDir::toNativeSeparators(joinedPath)
        + QStringLiteral(" - its folder went away while it was joined (card pulled out or folder moved?)\n"));
    folderUnreadable(folder, FolderLoss::DuringRun);
}
