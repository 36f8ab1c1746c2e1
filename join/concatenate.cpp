#include "join/concatenate.h"

#include "convert/checkedread.h"
#include "convert/recordingtime.h"
#include "convert/streamtimespan.h"
#include "folder/filetimes.h"
#include "folder/runfolder.h"
#include "join/chunkcopier.h"
#include "jobs/stopguard.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Large enough to copy at the disk's own pace, small enough that a stop request
// waits for no more than a fraction of a second even on a slow card.
constexpr qint64 copyChunkBytes = 1024 * 1024;

// A write that failed names the file and gives the system's own reason.
QString writeFailure(const QString &what, const QString &path, const QString &systemReason)
{
    return what + QDir::toNativeSeparators(path) + QStringLiteral(": ") + systemReason;
}

// The joined file takes its name only once its bytes are on the disk, and the
// name is on the disk before the join is reported: the sequencer deletes the
// segments right after that report.
QString placeDurably(const RunFolder &folder, const QString &partialPath, const QString &outputPath,
                     const FileTimes *dates, QString *datesRefused)
{
    const QString partialName = QFileInfo(partialPath).fileName();
    QString reason = folder.flushData(partialName, dates, datesRefused);
    if (!reason.isEmpty())
        return writeFailure(QStringLiteral("could not flush "), partialPath, reason);
    reason = folder.rename(partialName, QFileInfo(outputPath).fileName());
    if (!reason.isEmpty())
        return writeFailure(QStringLiteral("could not rename "), partialPath, reason);
    reason = folder.flushEntries();
    if (!reason.isEmpty())
        return writeFailure(QStringLiteral("could not flush the folder entry of "), outputPath, reason);
    return QString();
}

// Through the held folder, wherever it was moved; by its path where it could not be held.
QString removeLeftover(const RunFolder &folder, const QString &partialPath)
{
    if (folder.openError().isEmpty())
        return folder.remove(QFileInfo(partialPath).fileName());
    QFile leftover(partialPath);
    return !QFileInfo::exists(partialPath) || leftover.remove() ? QString() : leftover.errorString();
}

} // namespace

Concatenate::Concatenate(const QStringList &files, const QString &folderPath,
                         const QString &outputPath, const StopGuard *stop)
    : files(files)
    , folderPath(folderPath)
    , outputPath(outputPath)
    , stop(stop)
{
}

bool Concatenate::stopping() const
{
    return stop && stop->isStopping();
}

void Concatenate::run()
{
    qDebug() << "\nConcatenate::run() - Concatenate list of split camera files to output file";

    if (files.isEmpty()) {
        emit concatenationEnded();
        return;
    }

    const QString partialPath = outputPath + QStringLiteral(".partial");
    QFile::remove(partialPath);
    // Taken before the segments are read, which moves an access time on.
    const std::optional<FileTimes> first = fileTimesOf(folderPath + files.first());
    const std::optional<FileTimes> last = files.size() == 1 ? first : fileTimesOf(folderPath + files.last());
    // Held from here on: a folder moved during the join keeps no half-made file.
    const RunFolder folder(QFileInfo(outputPath).absolutePath());

    // Unbuffered: every write below already hands over a whole chunk.
    QFile output(partialPath);
    qint64 expectedBytes = 0;
    QString error;
    if (output.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        error = appendSegments(output, expectedBytes);
    else
        error = writeFailure(QStringLiteral("could not create "), partialPath, output.errorString());
    output.close();
    if (error.isEmpty() && output.error() != QFileDevice::NoError)
        error = writeFailure(QStringLiteral("could not write "), partialPath, output.errorString());
    const QFileInfo partialInfo(partialPath);
    const bool partialExists = partialInfo.exists();
    const qint64 actualBytes = partialExists ? partialInfo.size() : 0;

    if (error.isEmpty() && expectedBytes > 0 && partialExists && expectedBytes == actualBytes) {
        // An earlier join stays until this one, whole, takes its name over it.
        const bool replacing = QFileInfo::exists(outputPath);
        std::optional<FileTimes> dates;
        if (first && last) {
            const QString firstPath = folderPath + files.first();
            dates = FileTimes{last->accessed, last->modified,
                              recordingStart(*first, [&firstPath] { return recordingSeconds(firstPath); })};
        }
        QString datesRefused;
        error = placeDurably(folder, partialPath, outputPath, dates ? &*dates : nullptr, &datesRefused);
        if (error.isEmpty()) {
            if (replacing)
                emit concatenationMessage(QStringLiteral("Removing existing file: ")
                                          + QDir::toNativeSeparators(outputPath) + QStringLiteral("\n"));
            emit concatenationMessage(QStringLiteral("Completed concatenation: ")
                                      + QDir::toNativeSeparators(outputPath) + QStringLiteral("\n"));
            if (dates)
                emit joinedFileDated(*dates->born, datesRefused);
            emit concatenationEnded();
            return;
        }
    }

    const QString unremoved = removeLeftover(folder, partialPath);
    if (!unremoved.isEmpty())
        emit concatenationMessage(QStringLiteral("Could not remove ") + QDir::toNativeSeparators(partialPath)
                                  + QStringLiteral(": ") + unremoved + QStringLiteral("\n"));

    const QString reason = !error.isEmpty()
        ? error
        : QStringLiteral("expected %1 bytes, got %2").arg(expectedBytes).arg(actualBytes);
    emit concatenationFailed(QStringLiteral("Failed to concatenate ") + QDir::toNativeSeparators(outputPath)
                             + QStringLiteral(" - ") + reason + QStringLiteral("\n"));
}

QString Concatenate::appendSegments(QFile &output, qint64 &expectedBytes)
{
    ChunkCopier copier(copyChunkBytes);
    for (const QString &name : files) {
        if (stopping())
            return QStringLiteral("stopped before ") + name;
        const QString segmentPath = folderPath + name;
        const QFileInfo segmentInfo(segmentPath);
        if (!segmentInfo.exists())
            return QStringLiteral("missing segment ") + name;
        emit concatenationMessage(QStringLiteral("Adding ") + name
                                  + QStringLiteral(" to output stream\n"));
        const qint64 size = segmentInfo.size();
        expectedBytes += size;
        if (size == 0)
            continue;

        QFile input(segmentPath);
        if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return QStringLiteral("could not read ") + name;
        for (;;) {
            const qint64 at = input.pos();
            const ChunkCopier::Outcome outcome = copier.copyChunk(input, output);
            if (outcome == ChunkCopier::Outcome::WriteFailed)
                return writeFailure(QStringLiteral("could not write "), output.fileName(), copier.errorText());
            if (outcome == ChunkCopier::Outcome::ReadFailed)
                return readFailure(segmentPath, at, copier.errorText());
            if (outcome == ChunkCopier::Outcome::EndOfInput)
                return earlyEnd(segmentPath, at, size);
            // Done at the size counted above, without asking the system for an end.
            if (input.pos() >= size)
                break;
            if (stopping())
                return QStringLiteral("stopped while adding ") + name;
        }
    }
    return QString();
}
