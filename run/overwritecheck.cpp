#include "run/directoryrun.h"

#include "run/runquestions.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool DirectoryRun::checkOverwrite(QString file)
{
    qDebug() << "File check " << file;
    if (stopGuard.isStopping())
        return false;
    const bool exists = QFile::exists(file);
    qDebug() << "QFile::exists(file) = " << exists;
    if (!exists)
        return true;

    if (!fullyAutomatic) {
        if (!questions.mayOverwrite(file)) {
            qDebug() << "Skipping : " << file;
            return false;
        }
    }

    qDebug() << "Removing file: " << file;
    // The user may have chosen to stop and quit while the question was up.
    if (stopGuard.isStopping())
        return false;
    // The file stays until its replacement has passed its checks and takes its
    // name in one rename; only what no rename can replace is refused here.
    if (!QFileInfo(file).isDir())
        return true;
    QFile existing(file);
    existing.remove(); // fails, for the system's own words

    runState.failures.failed(QStringLiteral("Could not remove existing file: ") + QDir::toNativeSeparators(file) + QStringLiteral(": ")
                              + existing.errorString() + QStringLiteral(" - skipping\n"));
    return false;
}
