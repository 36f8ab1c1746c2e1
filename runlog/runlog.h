#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

struct UserFolder;

// Each run's log, kept in a file of its own in the user's data folder, written
// as it is logged so that a crash leaves everything up to that moment.

// Where the run logs are kept, in the user's data folder (userFolder).
QString runLogFolder(const UserFolder &data);

// "2026-12-16_14-03-22_CARD01.log": the run's start and the folder's name, with
// what a file name cannot hold replaced.
QString runLogFileName(const QDateTime &started, const QString &folderName);

// Whether name is one that runLogFileName gives, or begin() when two runs start
// within one second: the only files the upkeep of the logs may touch.
bool isRunLogFileName(const QString &name);

// The name a folder goes by in a log's file name: its own, or for the root of a
// drive its volume label, else its drive letter.
QString runLogFolderName(const QString &folder);

struct RunLogFile
{
    QString name;
    QDateTime lastModified;
};

// The logs to remove: those older than maxAgeDays, and all but the newest keep.
QStringList runLogsToRemove(const QList<RunLogFile> &logs, const QDateTime &now, int maxAgeDays = 90,
                            int keep = 500);

// Applies runLogsToRemove to VELMOR's own logs in folder: files named as it names
// them, that are plain files of the user's. Nothing else there counts or goes,
// and nothing in a folder that is a link to another.
void removeOldRunLogs(const QString &folder, const QDateTime &now);

// The same in the log folder of the user's own; a fallback folder that is not
// the user's alone is left alone.
void removeOldRunLogs();

struct RunLogHeader
{
    QString version;
    QString folder;
    QString toolPath;
    QString toolVersion; // empty while not known
    bool fullyAutomatic = false;
};

// One line per field, then a line of dashes. An unknown tool version is said to
// follow at the end, from the first conversion that prints it.
QString runLogHeaderText(const RunLogHeader &header);

class RunLog
{
public:
    RunLog() = default;
    // A file still open belongs to a run that was stopped before its verdict.
    ~RunLog();
    RunLog(const RunLog &) = delete;
    RunLog &operator=(const RunLog &) = delete;

    // Begins a new file in folder; false, with the reason in errorText, when it cannot be written.
    bool begin(const QString &folder, const QDateTime &started, const RunLogHeader &header, QString &errorText);
    // Written through at once; nothing when no file is open. A write that fails
    // closes the file, which then ends where the failure left it: a gap, were
    // later texts still written, would hide that something is missing.
    void append(const QString &text);
    // Why the file stopped taking the log before its end, told once: empty when
    // it takes everything, or when it was told already.
    QString takeWriteFailure();
    // What the tool printed for one job: its banner gives the version line the header lacked.
    void noteToolOutput(const QString &toolOutput);
    // Ends the file with the tool's version line if the header lacked it, then the verdict.
    void finish(const QString &verdict);
    bool isOpen() const { return file.isOpen(); }
    QString path() const { return file.fileName(); }

private:
    QFile file;
    QString toolPath;
    bool toolVersionPending = false;
    QString learnedToolVersion;
    QString writeFailure;
};
