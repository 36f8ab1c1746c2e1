// Segments are deleted only as they were joined: a file still being written is never lost.
#include "run/directoryrun.h"

#include "join/segmentremoval.h"
#include "join/writerquestion.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {

// Where the system cannot say whether a segment has a writer, one that pauses for
// less than this between two writes is taken to be still at it.
constexpr int quietMilliseconds = 1000;

} // namespace

bool DirectoryRun::segmentsStillAsJoined()
{
    // A stop in a line logged before this leaves nothing to ask about or delete.
    if (stopGuard.isStopping())
        return false;
    if (!folderStillReadable())
        return false;
    QStringList beingWritten;
    bool unanswered = false;
    for (const QString &file : qAsConst(runState.currentRun.files)) {
        const WriterProbe::Answer answer = askForWriter(directoryPath() + file);
        if (answer == WriterProbe::Answer::Writer)
            beingWritten << file;
        unanswered = unanswered || answer == WriterProbe::Answer::Unknown;
    }
    if (unanswered && !runState.writersUnanswerableNoted) {
        runState.writersUnanswerableNoted = true;
        updateLog(QStringLiteral("NOTE: the system cannot say whether segments are still being written (they are not "
                                 "yours, or their file system cannot tell), so VELMOR watches them for a second "
                                 "instead; a program that holds one open without writing to it is not seen\n"));
    }
    QList<SegmentStamp> now = stampSegments(directoryPath(), runState.currentRun.files);
    // The file is compared with itself over the wait; its date, which may come from
    // a unit whose clock runs hours ahead, plays no part.
    if (unanswered && beingWritten.isEmpty() && now == runState.joinedStamps) {
        qDebug() << "MainWindow::segmentsStillAsJoined() - no word from the system on writers; waiting for the segments to stay quiet";
        QEventLoop pause;
        QTimer::singleShot(quietMilliseconds, &pause, &QEventLoop::quit);
        if (!stopGuard.wait(pause))
            return false;
        now = stampSegments(directoryPath(), runState.currentRun.files);
    }

    QStringList warnings;
    for (int i = 0; i < now.size() && i < runState.joinedStamps.size(); ++i) {
        const QString change = segmentChange(runState.joinedStamps.at(i), now.at(i));
        const bool written = beingWritten.contains(now.at(i).name);
        if (!change.isEmpty() || written)
            warnings << segmentNotAsJoinedWarning(now.at(i).name, change, written, false);
    }
    if (warnings.isEmpty())
        return true;
    runState.failures.failed(warnings);
    return false;
}

bool DirectoryRun::removeSegmentsAsJoined()
{
    bool removedAny = false;
    for (const SegmentStamp &joined : qAsConst(runState.joinedStamps)) {
        // Each line lets events run, among them a close of the window.
        if (stopGuard.isStopping())
            return false;
        qDebug() << "MainWindow::removeSegmentsAsJoined() - removing" << joined.name;
        // Checked again at its own removal: a writer may have come since the whole run was checked.
        const SegmentRemoval removal = removeSegmentAsJoined(directoryPath(), joined);
        switch (removal.outcome) {
        case CheckedRemoval::Outcome::Removed:
            updateLog(QStringLiteral("Removing ") + joined.name + QLatin1Char('\n'));
            removedAny = true;
            break;
        case CheckedRemoval::Outcome::Failed:
            runState.failures.failed(QStringLiteral("Could not remove ") + joined.name + QStringLiteral(": ")
                                      + removal.error + QLatin1Char('\n'));
            break;
        case CheckedRemoval::Outcome::Changed:
        case CheckedRemoval::Outcome::Written:
            // The joined file holds every segment removed so far, so stopping here loses nothing.
            runState.failures.failed(segmentNotAsJoinedWarning(
                joined.name, removal.change, removal.outcome == CheckedRemoval::Outcome::Written, removedAny,
                removal.linkTarget));
            return removedAny;
        }
    }
    return true;
}

QString DirectoryRun::segmentNotAsJoinedWarning(const QString &name, const QString &change, bool written,
                                              bool earlierRemoved, const QString &linkTarget) const
{
    QString what;
    if (!linkTarget.isEmpty())
        what = QStringLiteral("is a link to ") + linkTarget + QStringLiteral(", not a file of its own, so it is not removed");
    else if (!change.isEmpty())
        what = QStringLiteral("changed after it was joined (") + change + QLatin1Char(')');
    if (written)
        what += (what.isEmpty() ? QString() : QStringLiteral(" and ")) + QStringLiteral("is still being written");
    const QString run = QStringLiteral("camera ") + QString::number(runState.currentRun.camera) + QStringLiteral(" run ")
        + runState.currentRun.run;
    const QString kept = earlierRemoved
        ? QStringLiteral(". It and the segments after it of ") + run
            + QStringLiteral(" are kept, and the joined file may lack what was written to them since.\n")
        : QStringLiteral(". Every segment of ") + run
            + QStringLiteral(" is kept, and the joined file may lack what was written since - run again once the copy or recording has finished.\n");
    return QStringLiteral("WARNING: ") + name + QLatin1Char(' ') + what + kept;
}
