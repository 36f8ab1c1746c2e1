/*
 * Finds the program to run: the copy beside the application, else the bare name, which doubles as
 * the sign that no copy was there. Nothing is cached, so a copy added or removed while running is
 * noticed at the next call.
 */
#include "jobs/conversiontool.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QStandardPaths>

namespace {
const QString bareToolName = QStringLiteral("ffmpeg");
}

QString bundledToolFileName()
{
    return bareToolName + QStringLiteral(VELMOR_EXECUTABLE_SUFFIX);
}

QString conversionToolPathIn(const QString &applicationDir)
{
    const QStringList candidates{applicationDir + QLatin1Char('/') + bundledToolFileName()};
    for (const QString &candidate : candidates) {
        // Existence only: a broken copy should fail loudly at start, not be skipped.
        if (QFile::exists(candidate))
            return candidate;
    }
    return bareToolName;
}

QString conversionToolPath()
{
    return conversionToolPathIn(QCoreApplication::applicationDirPath());
}

bool isConversionToolMissing()
{
    // Anything but the bare name is a path just found to exist, so PATH is searched only without a
    // copy.
    if (conversionToolPath() != bareToolName)
        return false;
    return QStandardPaths::findExecutable(bareToolName).isEmpty();
}

QString conversionToolHint()
{
    return QObject::tr("ffmpeg.exe should have been installed alongside VELMOR. Reinstalling should restore it.");
}
