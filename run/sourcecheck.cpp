#include "run/directoryrun.h"

#include "convert/unverifiedoutput.h"
#include "folder/filetimes.h"
#include "folder/runfolder.h"

#include <QFileInfo>

bool DirectoryRun::sourceUnchanged(const Job &job, const QString &sourcePath, const QString &partialPath)
{
    // A pulled card leaves an empty mount point behind, and the tool may well have
    // written there: the output is judged only against the source it came from.
    const QFileInfo source(sourcePath);
    QString why;
    if (!source.exists()) {
        // The output may now be the recording's only copy: it is kept, under a name that says what it is.
        const std::optional<FileTimes> dates = runState.dating.datesFor(job.inputFile);
        const QString kept = keepUnverified(*heldFolder, partialPath, dates ? &*dates : nullptr);
        if (!kept.isEmpty()) {
            runState.failures.fileFailed(job.inputFile,
                                          QStringLiteral("its source is gone (card pulled out or folder moved?), so its "
                                                         "output could not be checked against it and was kept as ")
                                              + kept + QStringLiteral(" - play it before relying on it"));
            return false;
        }
        why = QStringLiteral("its source is gone (card pulled out or folder moved?)");
    } else if (source.size() != job.inputSize) {
        why = QStringLiteral("its source changed from ") + QString::number(job.inputSize) + QStringLiteral(" to ")
            + QString::number(source.size()) + QStringLiteral(" bytes while it was converted");
    } else {
        return true;
    }
    runState.failures.fileFailed(job.inputFile, why + QStringLiteral(", so its output was discarded"));
    discardPartial(partialPath);
    return false;
}
