// Segments are deleted only as they were joined: a file still being written is never lost.
#include "ui/mainwindow.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

namespace {

// A writer that pauses for less than this between two writes is taken to be still at it.
constexpr qint64 quietMilliseconds = 1000;
// Bounds the pause where a coarse file system clock dates the last write ahead of ours.
constexpr qint64 longestPauseMilliseconds = 3000;

} // namespace

bool MainWindow::segmentsStillAsJoined()
{
    // A stop in a line logged before this leaves nothing to ask about or delete.
    if (stopGuard.isStopping())
        return false;
    if (!folderStillReadable())
        return false;
    QList<SegmentStamp> now = stampSegments(directoryPath(), currentRun.files);
    const qint64 quietFor = millisecondsSinceNewest(now, QDateTime::currentDateTime());
    if (now == joinedStamps && quietFor < quietMilliseconds) {
        QEventLoop pause;
        QTimer::singleShot(int(qMin(quietMilliseconds - quietFor, longestPauseMilliseconds)), &pause,
                           &QEventLoop::quit);
        if (!stopGuard.wait(pause))
            return false;
        now = stampSegments(directoryPath(), currentRun.files);
    }

    bool unchanged = true;
    for (int i = 0; i < now.size() && i < joinedStamps.size(); ++i) {
        const QString change = segmentChange(joinedStamps.at(i), now.at(i));
        if (change.isEmpty())
            continue;
        updateLog(QStringLiteral("WARNING: ") + now.at(i).name + QStringLiteral(" changed after it was joined (")
                  + change + QStringLiteral("). Every segment of camera ") + QString::number(currentRun.camera)
                  + QStringLiteral(" run ") + currentRun.run
                  + QStringLiteral(" is kept, and the joined file may lack what was written since - run again once the copy or recording has finished.\n"));
        unchanged = false;
    }
    if (!unchanged)
        ++failureCount;
    return unchanged;
}
