/*
 * Finds the sources in a list that compete for one output name, and words the reason for leaving
 * the later ones out.
 */
#include "convert/outputnames.h"

#include "folder/folderpaths.h"

QHash<QString, QString> sharedOutputs(const QStringList &names, const QString &extension)
{
    QHash<QString, QString> takenBy;
    QHash<QString, QString> shared;
    for (const QString &name : names) {
        const QString output = outputPathFor(QString(), name, extension).toCaseFolded();
        const auto earlier = takenBy.constFind(output);
        // The first name keeps the entry, so with a.ts, a.x.ts and a.TS both later names map to
        // a.ts, not to each other.
        if (earlier == takenBy.constEnd())
            takenBy.insert(output, name);
        else
            shared.insert(name, earlier.value());
    }
    return shared;
}

QString sharedOutputReason(const QString &earlier, const QString &outputName)
{
    return QStringLiteral("its output would be ") + outputName + QStringLiteral(", which ") + earlier
        + QStringLiteral(" makes - one file cannot hold two recordings, so it was left as it is");
}
