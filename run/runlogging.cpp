// Keeping each run's log in a file of its own.
#include "run/directoryrun.h"

#include "folder/userfolder.h"
#include "jobs/conversiontool.h"
#include "jobs/toolversion.h"
#include "runlog/runlog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Opens a log file for the run, tells the user where it is or why there is none, and closes it
// with the verdict. A log that cannot be kept does not hold up the run: trouble at the start or
// while writing comes back as a NOTE line for the caller to show. Such notes are not counted as
// failures.
QString DirectoryRun::startRunLog(const QString &folder)
{
    const QString toolPath = conversionToolPath();
    // A bare name is left to the system's search; the log names what that finds.
    const QString found = QFileInfo(toolPath).isRelative() ? QStandardPaths::findExecutable(toolPath) : toolPath;
    // A tool the search did not find is shown under its configured name with a remark, and the
    // version is then looked up by that name too.
    const QString shownToolPath = found.isEmpty() ? toolPath + QStringLiteral(" (not found on PATH)")
                                                  : QDir::toNativeSeparators(found);
    const RunLogHeader header{QStringLiteral(VELMOR_VERSION), QDir::toNativeSeparators(folder), shownToolPath,
                              rememberedToolVersion(found.isEmpty() ? toolPath : found), fullyAutomatic};
    const UserFolder data = userFolder(QStandardPaths::AppLocalDataLocation);
    const QString logFolder = runLogFolder(data);
    QString errorText = unusableUserFolder(data);
    // An unusable user folder leaves its reason in errorText and begin() is not tried. Otherwise
    // begin() gets the same string to fill, so the note below has one source for its reason.
    if (errorText.isEmpty() && runLog->begin(logFolder, QDateTime::currentDateTime(), header, errorText))
        return QStringLiteral("NOTE: this run's log is kept in ") + QDir::toNativeSeparators(runLog->path())
            + QLatin1Char('\n');
    return QStringLiteral("NOTE: this run's log cannot be kept in ") + QDir::toNativeSeparators(logFolder)
        + QStringLiteral(" - ") + errorText + QStringLiteral("; the run goes on without it\n");
}

QString DirectoryRun::runLogCutNote()
{
    const QString failure = runLog->takeWriteFailure();
    // Empty means no write failed, and callers take the empty string as nothing to say.
    if (failure.isEmpty())
        return QString();
    return QStringLiteral("NOTE: this run's log file ") + QDir::toNativeSeparators(runLog->path())
        + QStringLiteral(" stops here - ") + failure + QStringLiteral("; the rest of this run is only in this window\n");
}

void DirectoryRun::finishRunLog(const QString &verdict)
{
    // Finishing comes before asking for a failure, so that one met while writing the verdict is
    // still told in the window.
    runLog->finish(verdict);
    const QString note = runLogCutNote();
    if (!note.isEmpty())
        updateLog(note);
}
