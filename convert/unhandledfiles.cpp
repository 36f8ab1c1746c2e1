/*
 * Builds the WARNING lines for files of a folder that a run leaves alone. unhandledFileWarnings
 * first asks the folder helpers for names that cannot be decoded, entries that are no regular
 * files and paths that are too long, and turns each answer into a line. It then appends what
 * unhandledNameWarnings finds in the names alone, so the lines come grouped by reason.
 */
#include "convert/unhandledfiles.h"

#include "folder/folderpaths.h"
#include "folder/pathlimit.h"
#include "folder/undecodablenames.h"
#include "join/splitrun.h"

#include <QRegularExpression>

namespace {

const QStringList recordingPatterns{QStringLiteral("*.ts"), QStringLiteral("*.TS")};
const QStringList audioPatterns{QStringLiteral("*.raw"), QStringLiteral("*.RAW")};

} // namespace

QStringList unhandledNameWarnings(const QStringList &tsNames)
{
    // The camera number may have any digits, since names that isSegmentName accepts never get this
    // far: cam7_logger_1_2.ts would match with 7 captured for the message.
    static const QRegularExpression anyCamera(QStringLiteral("^cam(\\d+)_logger_\\d+_\\d+\\.ts$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList warnings;
    // One underscore is all that marks a recording here: cam0_12.ts is skipped, while a name with
    // none or with several is reported unless isSegmentName takes it.
    for (const QString &name : tsNames) {
        // A name that begins with a dot is hidden, as the "._" files a Mac leaves on a card are.
        if (isSegmentName(name) || name.count(QLatin1Char('_')) == 1 || name.startsWith(QLatin1Char('.')))
            continue;
        const QRegularExpressionMatch segment = anyCamera.match(name);
        // In the pattern, $ also matches before a final line break, so a name ending in one could
        // pass; comparing the match's end with the length sends it to the other warning.
        if (segment.hasMatch() && segment.capturedEnd() == name.size()) {
            warnings << QStringLiteral("WARNING: ") + name + QStringLiteral(" looks like a segment of camera ")
                    + segment.captured(1)
                    + QStringLiteral(", but the units have cameras 0 to 2 only - it was not joined and is left as it is\n");
        } else {
            warnings << QStringLiteral("WARNING: ") + name
                    + QStringLiteral(" is named neither as a segment nor as a recording (a recording's name has one "
                                     "underscore, as cam0_12.ts) - it was not converted and is left as it is\n");
        }
    }
    return warnings;
}

QStringList unhandledFileWarnings(const QString &folder, const QStringList &tsNames)
{
    QStringList warnings;
    for (const QString &name : undecodableNames(folder, {QStringLiteral(".ts"), QStringLiteral(".raw")})) {
        warnings << QStringLiteral("WARNING: ") + name
                + QStringLiteral(" has a name that is not text in this system's encoding, so it cannot be opened - "
                                 "rename it and run again\n");
    }
    for (const QString &name : specialEntries(folder, recordingPatterns + audioPatterns)) {
        warnings << QStringLiteral("WARNING: ") + name
                + QStringLiteral(" is no regular file (a pipe, a device or a link to one), so it was not read - it "
                                 "is left as it is\n");
    }
    for (const QString &name : entriesBeyondPathLimit(folder, recordingPatterns + audioPatterns)) {
        // A segment's is told with its run's.
        if (isSegmentName(name))
            continue;
        warnings << QStringLiteral("WARNING: ") + name + QStringLiteral(" cannot be read, as its path is longer than the ")
                + pathLimitText()
                + QStringLiteral(" this system can open - it is left as it is; move the folder to a shorter path and "
                                 "run again\n");
    }
    return warnings + unhandledNameWarnings(tsNames);
}
