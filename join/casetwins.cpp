/*
 * Finds names in a run that differ only in case but stand for different contents, by comparing the
 * files byte for byte in chunks.
 */
#include "join/casetwins.h"

#include "join/splitrun.h"

#include <QFile>

namespace {

constexpr qint64 chunkBytes = 1 << 20;

} // namespace

bool haveSameBytes(const QString &pathA, const QString &pathB)
{
    QFile a(pathA);
    QFile b(pathB);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd()) {
        const QByteArray chunkA = a.read(chunkBytes);
        // A read that fails or gives nothing before the end proves nothing.
        if (chunkA.isEmpty() || chunkA != b.read(chunkA.size()))
            return false;
    }
    // The loop ends with the first file, so the second must end there too, in case it grew after
    // the sizes were compared.
    return b.atEnd();
}

QStringList differentRecordingsByCase(const QString &folderPath, const SplitRun &run)
{
    for (QStringList names : namesDifferingOnlyInCase(run)) {
        // Sorting makes the reported pair the same on each run. Comparing with the first name is
        // enough, since names equal to it are equal to each other.
        names.sort();
        for (int i = 1; i < names.size(); ++i) {
            if (!haveSameBytes(folderPath + names.first(), folderPath + names.at(i)))
                return {names.first(), names.at(i)};
        }
    }
    return {};
}
