#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// "Failed to convert <file>", then what is known of why: the cause first (what the
// system or the tool said went wrong), then what became of the file. Empty parts
// are left out; the line ends in a line break.
QString conversionFailureLine(const QString &fileName, const QString &cause, const QString &consequence = QString());

// The one place where a failure of a run is logged and counted, each in one call.
// Each failure is counted before its lines are logged: logging serves events, and
// the count must already hold whatever a nested slot sees.
class RunFailures
{
public:
    // Where the run's folder was found unreadable.
    enum class FolderLoss { BeforeRun, DuringRun };

    // log receives each line.
    explicit RunFailures(std::function<void(const QString &)> log);

    // One failure, told in one line or several.
    void failed(const QString &line);
    void failed(const QStringList &lines);
    void fileFailed(const QString &fileName, const QString &cause, const QString &consequence = QString());
    // The folder's ERROR, logged and counted once however often the folder is found gone.
    void folderUnreadable(const QString &folder, FolderLoss when);
    // A file whose folder went while it was converted: its line, followed by the
    // folder's ERROR, which counts for both.
    void fileLostWithFolder(const QString &fileName, const QString &cause, const QString &folder);
    // The same for a join whose folder went while it was joined, whatever the join found missing.
    void joinLostWithFolder(const QString &joinedPath, const QString &folder);

    int count() const { return failures; }

private:
    std::function<void(const QString &)> log;
    int failures = 0;
    bool folderReported = false;
};
