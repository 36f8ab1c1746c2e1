#include "run/directoryrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool DirectoryRun::removeLeftoverPartial(const QString &fileName, const QString &partialPath)
{
    QFile leftover(partialPath);
    if (leftover.remove())
        return true;
    const QFileInfo info(partialPath);
    if (!info.exists() && !info.isSymLink())
        return true;
    // Left in place, the tool would stop at its overwrite prompt, and what it
    // left behind would be judged as if this run had written it.
    runState.failures.fileFailed(fileName, QString(),
                                  QStringLiteral("the leftover ") + QDir::toNativeSeparators(partialPath)
                                      + QStringLiteral(" cannot be removed: ") + leftover.errorString());
    return false;
}
