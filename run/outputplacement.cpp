#include "run/directoryrun.h"

#include "convert/conversionarguments.h"
#include "convert/conversionoutput.h"
#include "convert/outputnames.h"
#include "folder/filetimes.h"
#include "folder/folderpaths.h"
#include "folder/runfolder.h"
#include "jobs/backgroundcall.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void DirectoryRun::queueConversions(const QStringList &names, const QString &extension, const QString &toolPath,
                                  QList<Job> &jobs, const ArgumentBuilder &argumentsFor)
{
    const QHash<QString, QString> shared = sharedOutputs(names, extension);
    // A stop meanwhile makes the overwrite check refuse every output.
    for (const QString &name : names) {
        qDebug() << "Processing " << name;
        const QString inputPath = directoryPath() + name;
        const QString outputPath = outputPathFor(directoryPath(), name, extension);
        if (shared.contains(name)) {
            runState.failures.fileFailed(name, sharedOutputReason(shared.value(name), QFileInfo(outputPath).fileName()));
            continue;
        }
        if (!checkOverwrite(outputPath))
            continue;
        const QString partialPath = partialPathFor(outputPath);
        if (!removeLeftoverPartial(name, partialPath))
            continue;
        const QStringList arguments = argumentsFor(inputPath, partialPath);
        if (arguments.isEmpty())
            continue;
        qDebug() << "Adding to queue: " << toolPath << arguments;
        jobs.append(Job{toolPath, arguments, name, QFileInfo(inputPath).size()});
    }
}

bool DirectoryRun::partialOutputWritten(const QString &fileName, const QString &partialPath,
                                      const QString &failureReason)
{
    if (QFile::exists(partialPath))
        return true;
    runState.failures.fileFailed(fileName, failureReason);
    return false;
}

void DirectoryRun::renameIntoPlace(const QString &fileName, const QString &partialPath, const QString &outputPath)
{
    // A stopped run discards the file it was still checking.
    if (stopGuard.isStopping()) {
        discardPartial(partialPath);
        return;
    }
    if (outputLostWithFolder(fileName, partialPath))
        return;
    // The verdict may be the last thing the user waits for before pulling the card.
    // A big file takes long to flush, and the window answers meanwhile.
    const QString partialName = QFileInfo(partialPath).fileName();
    // The folder stays the flush's own, even if a stop lets go of it meanwhile.
    const std::shared_ptr<const RunFolder> folder = heldFolder;
    // Dated before the flush, so that the dates reach the disk with the data.
    const std::optional<FileTimes> dates = runState.dating.datesFor(fileName);
    const auto datesRefused = std::make_shared<QString>();
    QString failure = callInBackground([folder, partialName, dates, datesRefused] {
        return folder->flushData(partialName, dates ? &*dates : nullptr, datesRefused.get());
    });
    // A stop meanwhile discards the file it was still finishing.
    if (stopGuard.isStopping()) {
        discardPartial(partialPath);
        return;
    }
    if (!failure.isEmpty()) {
        runState.failures.fileFailed(fileName, QString(),
                                      QStringLiteral("could not flush ") + QDir::toNativeSeparators(partialPath)
                                          + QStringLiteral(": ") + failure);
        discardPartial(partialPath);
        return;
    }
    // Replaces an older file of that name only with the new one, in one step.
    const bool replacing = QFileInfo::exists(outputPath);
    failure = heldFolder->rename(partialName, QFileInfo(outputPath).fileName());
    if (!failure.isEmpty()) {
        runState.failures.fileFailed(fileName, QString(),
                                      QStringLiteral("could not rename ") + QDir::toNativeSeparators(partialPath)
                                          + QStringLiteral(" into place: ") + failure);
        discardPartial(partialPath);
        return;
    }
    if (replacing)
        updateLog(QStringLiteral("Removing existing file: ") + QDir::toNativeSeparators(outputPath) + QLatin1Char('\n'));
    runState.dating.placed(fileName, QFileInfo(outputPath).fileName(), *datesRefused);
    if (runState.stalled.contains(fileName)) {
        runState.failures.failed(QStringLiteral("WARNING: ") + fileName
                                  + QStringLiteral(" - ffmpeg had to be stopped; what it wrote passed every check, so ")
                                  + QFileInfo(outputPath).fileName() + QStringLiteral(" was kept - play it before deleting ")
                                  + fileName + QLatin1Char('\n'));
    }
    // Complete as it stands, so it stays; only its name may not outlast a power cut.
    failure = heldFolder->flushEntries();
    if (!failure.isEmpty()) {
        runState.failures.fileFailed(fileName, QString(),
                                      QStringLiteral("could not flush the folder entry of ")
                                          + QDir::toNativeSeparators(outputPath) + QStringLiteral(": ") + failure);
    }
}
