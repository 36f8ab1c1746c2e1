/*
 * Writes one text log per run and clears away old ones. A log goes through begin, which makes the
 * file and writes its header, then any number of appends, then finish, which adds the verdict and
 * closes it. Whether the file is open is the state they share: a failed write closes it, and later
 * texts are then dropped until the next begin. Naming and recognising logs use the same set of
 * forbidden characters, so the cleanup passes over files whose names could not have come from
 * here.
 */
#include "runlog/runlog.h"

#include "folder/privatefolder.h"
#include "folder/userfolder.h"
#include "jobs/toolversion.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <utility>

namespace {

// What a file name cannot hold on some system, as the inside of a character class.
const QString unsafeInNames = QStringLiteral("\\\\/:*?\"<>|\\x00-\\x1f");

} // namespace

QString runLogFolder(const UserFolder &data)
{
    return data.path + QStringLiteral("/logs");
}

// A folder called "a:b. " started at 07:08:09 on 6 May 2024 gives 2024-05-06_07-08-09_a_b.log.
// Trailing dots and blanks are trimmed after the cut, which may itself expose one; a name of
// nothing but dots ends up as "folder".
QString runLogFileName(const QDateTime &started, const QString &folderName)
{
    static const QRegularExpression unsafe(QLatin1Char('[') + unsafeInNames + QLatin1Char(']'));
    // Short enough that the whole name stays within every file system's limit,
    // even in a script of three bytes a character.
    constexpr int longestFolderPart = 60;
    // The cut counts UTF-16 units, so it can split a surrogate pair; the half left at the end is
    // dropped. Sixty units take at most 180 bytes in UTF-8, and the date, underscore and suffix
    // add 24.
    QString name = folderName.left(longestFolderPart);
    if (name.size() == longestFolderPart && name.at(name.size() - 1).isHighSurrogate())
        name.chop(1);
    name.replace(unsafe, QStringLiteral("_"));
    // Windows drops trailing dots and blanks from names.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("folder");
    return started.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QLatin1Char('_') + name
        + QStringLiteral(".log");
}

bool isRunLogFileName(const QString &name)
{
    // The folder's part is never empty and never ends in a dot or a blank.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4}-[0-9]{2}-[0-9]{2})_([0-9]{2}-[0-9]{2}-[0-9]{2})_[^%1]*[^%1. ]\\.log$")
                                                .arg(unsafeInNames));
    // The pattern checks digits alone, so the date and time are parsed as well: 2024-02-30 fits
    // the pattern but is no date. A name numbered by begin, ending in -2.log, is recognised too.
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() && QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd")).isValid()
        && QTime::fromString(match.captured(2), QStringLiteral("HH-mm-ss")).isValid();
}

// "/data/trip/" gives "trip". A root such as "E:/" has no last part, so the volume's label is
// used, or else "E". For "/" without a label the result is empty, and runLogFileName falls back to
// "folder".
QString runLogFolderName(const QString &folder)
{
    const QString own = QFileInfo(QDir::cleanPath(folder)).fileName();
    if (!own.isEmpty())
        return own;
    const QString label = QStorageInfo(folder).name();
    if (!label.isEmpty())
        return label;
    return QDir::cleanPath(folder).remove(QLatin1Char(':')).remove(QLatin1Char('/'));
}

// Either limit is enough to remove a log. With keep 3 and 30 days, logs aged 1, 2, 3, 4 and 40
// days lose the last two: the fourth by count, the fifth by both. One exactly at the age limit
// stays.
QStringList runLogsToRemove(const QList<RunLogFile> &logs, const QDateTime &now, int maxAgeDays, int keep)
{
    QList<RunLogFile> newestFirst = logs;
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const RunLogFile &a, const RunLogFile &b) {
        return a.lastModified > b.lastModified;
    });
    const QDateTime oldestKept = now.addDays(-maxAgeDays);
    QStringList remove;
    for (int i = 0; i < newestFirst.size(); ++i) {
        if (i >= keep || newestFirst.at(i).lastModified < oldestKept)
            remove << newestFirst.at(i).name;
    }
    return remove;
}

void removeOldRunLogs(const QString &folder, const QDateTime &now)
{
    // Through a link the files would be another folder's, perhaps another user's.
    if (!isOwnFolder(folder))
        return;
    const QDir dir(folder);
    QList<RunLogFile> logs;
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (isRunLogFileName(entry.fileName()) && isOwnFile(entry.filePath()))
            logs << RunLogFile{entry.fileName(), entry.lastModified()};
    }
    for (const QString &name : runLogsToRemove(logs, now))
        QFile::remove(dir.filePath(name));
}

void removeOldRunLogs()
{
    const UserFolder data = userFolder(QStandardPaths::AppLocalDataLocation);
    if (unusableUserFolder(data).isEmpty())
        removeOldRunLogs(runLogFolder(data), QDateTime::currentDateTime());
}

QString runLogHeaderText(const RunLogHeader &header)
{
    return QStringLiteral("VELMOR version: ") + header.version + QLatin1Char('\n')
        + QStringLiteral("Folder: ") + header.folder + QLatin1Char('\n')
        + QStringLiteral("Tool: ") + header.toolPath + QLatin1Char('\n')
        + QStringLiteral("Tool version: ")
        + (header.toolVersion.isEmpty() ? QStringLiteral("not known yet - given at the end, from its first conversion")
                                        : header.toolVersion)
        + QLatin1Char('\n')
        + QStringLiteral("Fully Automatic: ") + (header.fullyAutomatic ? QStringLiteral("on") : QStringLiteral("off"))
        + QLatin1Char('\n')
        + QStringLiteral("----------------------------------------------------------------------\n");
}

RunLog::~RunLog()
{
    if (file.isOpen())
        finish(QStringLiteral("none - the run was stopped before its end"));
}

bool RunLog::begin(const QString &folder, const QDateTime &started, const RunLogHeader &header,
                   QString &errorText)
{
    if (file.isOpen())
        file.close();
    if (!QDir().mkpath(folder)) {
        errorText = QStringLiteral("the folder ") + QDir::toNativeSeparators(folder)
            + QStringLiteral(" cannot be made");
        return false;
    }
    // Two runs may start within one second; neither overwrites the other's log.
    const QString baseName = runLogFileName(started, runLogFolderName(header.folder));
    QString name = baseName;
    // Dropping the four characters of ".log" turns x.log into x-2.log, then x-3.log. NewOnly makes
    // the open below fail if another program takes the name after this check.
    for (int attempt = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++attempt)
        name = baseName.chopped(4) + QLatin1Char('-') + QString::number(attempt) + QStringLiteral(".log");
    file.setFileName(QDir(folder).filePath(name));
    // Unbuffered, so that what a failed write left out is never written later.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        errorText = file.errorString();
        return false;
    }
    toolPath = header.toolPath;
    toolVersionPending = header.toolVersion.isEmpty();
    learnedToolVersion.clear();
    writeFailure.clear();
    append(runLogHeaderText(header));
    // append reports nothing itself; a closed file is the sign that the header could not be
    // written. The unfinished log is then removed, so a failed begin leaves no file.
    if (!file.isOpen()) {
        errorText = takeWriteFailure();
        QFile::remove(file.fileName());
        return false;
    }
    return true;
}

void RunLog::append(const QString &text)
{
    if (!file.isOpen())
        return;
    const QByteArray bytes = text.toUtf8();
    // A write cut short by a full disk says why only when it is tried again.
    for (qint64 written = 0; written < bytes.size();) {
        // A write may take part of the bytes: if 60 of 100 go out, the next starts at 60. The
        // error text is read before close, which can reset it.
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0) {
            writeFailure = file.errorString();
            file.close();
            return;
        }
        written += step;
    }
}

QString RunLog::takeWriteFailure()
{
    return std::exchange(writeFailure, QString());
}

void RunLog::noteToolOutput(const QString &toolOutput)
{
    if (!file.isOpen() || !learnedToolVersion.isEmpty())
        return;
    // While the version found is empty, the next output is looked at too; once one is known, later
    // outputs are skipped.
    learnedToolVersion = bannerVersionLine(toolOutput);
    rememberToolVersion(toolPath, learnedToolVersion);
}

void RunLog::finish(const QString &verdict)
{
    // The header is already written by the time the version is learned, so a version unknown then
    // gets its own line here. After a failed write both appends do nothing.
    if (toolVersionPending) {
        append(QStringLiteral("Tool version: ")
               + (learnedToolVersion.isEmpty() ? QStringLiteral("not known - no conversion printed it")
                                               : learnedToolVersion)
               + QLatin1Char('\n'));
    }
    append(QStringLiteral("Verdict: ") + verdict + QLatin1Char('\n'));
    file.close();
}
