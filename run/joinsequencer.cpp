// Joins the pending split runs one after another, then hands over to the video stage.
#include "run/directoryrun.h"

#include "folder/folderpaths.h"
#include "join/casetwins.h"
#include "join/concatenate.h"
#include "join/earlierjoin.h"
#include "run/runquestions.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

// Takes one pending run at each call. It either starts a join worker and returns, to be called
// again by completedRunConcatenation or failedConcatenation, or settles the run without a worker
// and moves on to the next. A run refused for its segments is counted as a failure, and its joined
// name, if it has one, goes into failedJoins. With no run left, splitFileProcessingEnded leads on
// to the video stage.
void DirectoryRun::startConcatenation()
{
    qDebug() << "MainWindow::startConcatenation() - Kick off sequence to concatenate all the split camera files";
    if (stopGuard.isStopping())
        return;
    // Nothing more is joined in a folder that is gone or was replaced.
    if (!runState.pendingRuns.isEmpty() && !folderStillReadable())
        runState.pendingRuns.clear();
    if (runState.pendingRuns.isEmpty()) {
        qDebug() << "No more split file lists to process => moving on";
        // Done before the signal, so no join thread is left when the video stage begins.
        disposeOfConcatenator();
        emit splitFileProcessingEnded();
        return;
    }

    // Taken off the list before anything is decided, so whichever way leads back into
    // startConcatenation moves on to another run.
    runState.currentRun = runState.pendingRuns.takeFirst();
    const QString camera = QString::number(runState.currentRun.camera);
    updateLog(QStringLiteral("\nProcessing camera ") + camera + QStringLiteral(", run ") + runState.currentRun.run
              + QStringLiteral(" (") + QString::number(runState.currentRun.files.size()) + QStringLiteral(" segments)\n"));

    const QString name = joinedFileName(runState.currentRun);
    const QString joinedPath = directoryPath() + name;
    // Events are handled between the reads of the comparisons, which may take long.
    const auto carryOn = [this] {
        QCoreApplication::processEvents();
        // False once a stop came in with those events. What the comparisons answered then no
        // longer counts, and the check after both of them leaves.
        return !stopGuard.isStopping();
    };
    // Only a regular file under the joined name is worth comparing. A run without a name, or one
    // that cannot be put in order, is refused further down in any case.
    const bool earlierJoin = !name.isEmpty() && runState.currentRun.tooLargeToOrder.isEmpty()
        && QFileInfo(joinedPath).isFile();
    // True, for example, when the joined file holds segments 0 to 2 and 0 to 4 are here. When it
    // holds 0 to 4 and only 3 and 4 are left, this is false and segmentsEndJoin is asked instead.
    const bool earlierJoinWithin =
        earlierJoin && earlierJoinIsWithin(joinedPath, directoryPath(), runState.currentRun.files, carryOn);
    // A run stopped while it removed the segments of a whole join leaves the later
    // ones, which all lie at the end of the joined file.
    const bool removalCutShort = earlierJoin && !earlierJoinWithin
        && segmentsEndJoin(joinedPath, directoryPath(), runState.currentRun.files, carryOn);
    if (stopGuard.isStopping())
        return;
    // After a removal cut short the first segment is not 0 either, but then an earlier run removed
    // those before it, so the note about the unit would be wrong.
    if (runState.currentRun.firstSegment != 0 && !removalCutShort) {
        updateLog(QStringLiteral("  earliest segment present is ") + QString::number(runState.currentRun.firstSegment)
                  + QStringLiteral("; earlier ones were reaped on the unit\n"));
    }

    // Joined without them, or with them anywhere, the run would play out of order.
    if (!runState.currentRun.tooLargeToOrder.isEmpty()) {
        runState.failures.failed(QStringLiteral("WARNING: camera ") + camera + QStringLiteral(" run ")
                                  + runState.currentRun.run + QStringLiteral(" has segments numbered too high to put in order (")
                                  + runState.currentRun.tooLargeToOrder.join(QStringLiteral(", "))
                                  + QStringLiteral(") - nothing of that run was joined or deleted\n"));
        if (!name.isEmpty())
            runState.failedJoins << name;
        startConcatenation();
        return;
    }
    if (name.isEmpty()) {
        // No files but, say, 4 missing means that every segment was empty; any other run without a
        // name gets the general line.
        if (runState.currentRun.files.isEmpty() && runState.currentRun.missing > 0) {
            runState.failures.failed(QStringLiteral("ERROR: camera ") + camera + QStringLiteral(" run ") + runState.currentRun.run
                                      + QStringLiteral(" has no video at all - all ") + QString::number(runState.currentRun.missing)
                                      + QStringLiteral(" segment(s) are empty. Nothing to convert for this run.\n"));
        } else {
            runState.failures.failed(QStringLiteral("Skipping unrecognised group for camera ") + camera
                                      + QLatin1Char('\n'));
        }
        startConcatenation();
        return;
    }

    // Joined, they would interleave two recordings into one file, and then be deleted.
    const QStringList twoRecordings = differentRecordingsByCase(directoryPath(), runState.currentRun);
    // Tested ahead of the shortcut for a removal cut short, since that too goes on to remove
    // segments.
    if (!twoRecordings.isEmpty()) {
        runState.failures.failed(QStringLiteral("ERROR: camera ") + camera + QStringLiteral(" run ") + runState.currentRun.run
                                  + QStringLiteral(" has two different recordings under names that differ only by case (")
                                  + twoRecordings.join(QStringLiteral(", "))
                                  + QStringLiteral(") - nothing was joined or deleted\n"));
        // Any file of that name is from before and holds neither recording alone.
        runState.failedJoins << name;
        startConcatenation();
        return;
    }

    if (removalCutShort) {
        updateLog(QStringLiteral("  ") + name
                  + QStringLiteral(" already holds these segments: an earlier run joined them and was stopped while it "
                                   "removed them\n"));
        // completedRunConcatenation reads these stamps, which would otherwise still be those of a
        // run before this one. No worker is started here, so it is called directly.
        runState.joinedStamps = stampSegments(directoryPath(), runState.currentRun.files);
        completedRunConcatenation();
        return;
    }

    // A joined file whose segments were removed is the only copy of them. Only a
    // join that holds all of it may replace it, as one over the same segments again,
    // or over more of them, does; segments that came later are kept unjoined instead,
    // and the joined file is not converted again either.
    if (earlierJoin && !earlierJoinWithin) {
        // A single segment is given by its name alone, several by the first and the last.
        const QString segments = runState.currentRun.files.size() == 1
            ? runState.currentRun.files.first()
            : runState.currentRun.files.first() + QStringLiteral(" to ") + runState.currentRun.files.last();
        runState.failures.failed(
            QStringLiteral("ERROR: ") + name + QStringLiteral(" holds video that the segments of camera ") + camera
            + QStringLiteral(" run ") + runState.currentRun.run + QStringLiteral(" here (") + segments
            + QStringLiteral(") do not - they were not joined, so that it and its MP4 are kept. Move ") + name
            + QStringLiteral(" and its MP4 elsewhere and run again to join them on their own.\n"));
        runState.failedJoins << name;
        startConcatenation();
        return;
    }

    // The current run is already off the list, so the first of three runs reports 2 remaining.
    emit joinStarted(runState.currentRun, runState.pendingRuns.size());
    // When the joined file may not be written, the segments stay as they are and the next run has
    // its turn.
    if (!checkOverwrite(joinedPath)) {
        startConcatenation();
        return;
    }
    // The previous worker's signal may be handled before its thread has quite ended, so it is
    // waited for before the pointer is used again.
    disposeOfConcatenator();
    concatenator = new Concatenate(runState.currentRun.files, directoryPath(), joinedPath, &stopGuard);
    // Queued, so the handlers run in this object's thread, in the order in which the worker sent
    // its signals.
    connect(concatenator, &Concatenate::concatenationEnded, this, &DirectoryRun::completedRunConcatenation,
            Qt::QueuedConnection);
    connect(concatenator, &Concatenate::concatenationFailed, this, &DirectoryRun::failedConcatenation,
            Qt::QueuedConnection);
    connect(concatenator, &Concatenate::concatenationMessage, this, &DirectoryRun::updateLog, Qt::QueuedConnection);
    // The name is captured by value, as this function has returned by the time the date arrives.
    connect(
        concatenator, &Concatenate::joinedFileDated, this,
        [this, name](qint64 start, const QString &refused) { runState.dating.joined(name, start, refused); },
        Qt::QueuedConnection);
    // Taken before the worker starts: a segment that grows during the join then differs from its
    // stamp. Stamped later, the growth could pass unseen and the segment be removed.
    runState.joinedStamps = stampSegments(directoryPath(), runState.currentRun.files);
    concatenator->start(QThread::InheritPriority);
}

// Blocks until the worker's thread has ended, because a running QThread must not be deleted. The
// pointer is null afterwards, so a further call does nothing.
void DirectoryRun::disposeOfConcatenator()
{
    if (!concatenator)
        return;
    concatenator->wait();
    delete concatenator;
    concatenator = nullptr;
}

void DirectoryRun::newConcatenation()
{
    qDebug() << "\nMainWindow::newconcatenation() - Signal handler for start of camera concatenation";
}

// Also reached when there was nothing to join, since startConcatenation sends the signal whenever
// no run is pending.
void DirectoryRun::completedConcatenation()
{
    qDebug() << "\nMainWindow::completedConcatenation() - Signal handler for completion of camera concatenation";
    startVideoConversion();
}

void DirectoryRun::failedConcatenation(QString failure)
{
    // A pulled card is why the join failed, whatever it found missing: one failure, by that cause.
    if (!stopGuard.isStopping() && !isStillFolder(folder, runFolder))
        runState.failures.joinLostWithFolder(directoryPath() + joinedFileName(runState.currentRun), folder);
    else
        runState.failures.failed(failure);
    // The failure has been logged even for a stopping run, but no further join follows it.
    if (stopGuard.isStopping())
        return;
    const QString name = joinedFileName(runState.currentRun);
    if (!name.isEmpty())
        runState.failedJoins << name;
    // One failed join does not end the sequence. If the folder is gone, startConcatenation clears
    // the pending runs instead of joining them.
    startConcatenation();
}

// Called through the worker's concatenationEnded signal, or directly for a removal cut short,
// while currentRun and joinedStamps still describe that run. It reports gaps in the sequence,
// decides whether the original segments go, and starts the next run whatever was decided, unless
// the run is stopping.
void DirectoryRun::completedRunConcatenation()
{
    qDebug() << "\nMainWindow::completedRunConcatenation() - joined run, considering source removal";
    if (stopGuard.isStopping())
        return;

    QStringList problems;
    if (runState.currentRun.missing > 0)
        problems << QString::number(runState.currentRun.missing) + QStringLiteral(" segment(s) missing");
    if (runState.currentRun.duplicates > 0)
        problems << QString::number(runState.currentRun.duplicates) + QStringLiteral(" duplicate segment(s)");
    if (runState.currentRun.truncated > 0)
        problems << QString::number(runState.currentRun.truncated) + QStringLiteral(" truncated segment(s)");
    // With 2 missing and 1 duplicate this reads "2 segment(s) missing and 1 duplicate segment(s)".
    const QString problemText = problems.join(QStringLiteral(" and "));
    const QString camera = QString::number(runState.currentRun.camera);
    const QString segmentCount = QString::number(runState.currentRun.files.size());

    // One failure for the run, however many problems it lists. The joined file is kept and its
    // name does not go into failedJoins.
    if (!problems.isEmpty()) {
        runState.failures.failed(
            QStringLiteral("WARNING: camera ") + camera + QStringLiteral(" run ") + runState.currentRun.run
            + QStringLiteral(" has ") + problemText
            + QStringLiteral(". The joined file does not match the recording, so playback will be mis-timed in Pelliam Viewer.\n"));
    }

    // Checked before asking and again after the answer: a segment may still be
    // growing while the question is up. Each segment is checked once more at its
    // own removal.
    bool remove = false;
    if (segmentsStillAsJoined()) {
        // Only a sequence without problems is removed unasked; with problems the question comes
        // even in a fully automatic run.
        if (problems.isEmpty() && fullyAutomatic) {
            remove = true;
        } else {
            QString question;
            if (problems.isEmpty()) {
                question = QCoreApplication::translate("MainWindow", "Camera %1 run %2 joined successfully from %3 segments.\n\nDelete the original segment files?\n\nThey cannot be recovered afterwards, and they are the only copy if this folder came straight off the SD card.")
                               .arg(camera, runState.currentRun.run, segmentCount);
            } else if (!runState.joinedStamps.isEmpty() && isCutMidPacket(runState.joinedStamps.last().size)) {
                // The size judged is the one stamped before the join, so growth since then does
                // not change which question is asked.
                question = QCoreApplication::translate("MainWindow", "Camera %1 run %2 joined from %3 segments, but the sequence has %4.\n\nThe joined file does not match the recording, so playback will be mis-timed.\n\nThe last segment, %5, ends part-way through a packet, as a file that is still being written does. If it is still being copied or recorded, deleting the originals now loses whatever has not been joined yet.\n\nDelete the original segment files?")
                               .arg(camera, runState.currentRun.run, segmentCount, problemText, runState.joinedStamps.last().name);
            } else {
                question = QCoreApplication::translate("MainWindow", "Camera %1 run %2 joined from %3 segments, but the sequence has %4.\n\nThe joined file does not match the recording, so playback will be mis-timed.\n\nDeleting the originals will not lose any more of the recording - but it does remove your chance to redo this differently.\n\nDelete the original segment files?")
                               .arg(camera, runState.currentRun.run, segmentCount, problemText);
            }
            // After a No the second check is skipped, so it neither waits nor logs anything about
            // segments that are staying anyway.
            remove = questions.mayRemoveSegments(question, !problems.isEmpty()) && segmentsStillAsJoined();
        }
    }

    // False from removeSegmentsAsJoined means that none was removed, or that the run is stopping.
    // If the third of five segments has changed, the first two are gone already: it returns true,
    // and the line about keeping the originals is left out.
    if (!remove || !removeSegmentsAsJoined()) {
        if (stopGuard.isStopping())
            return;
        updateLog(QStringLiteral("Keeping original segments\n"));
    }
    startConcatenation();
}
