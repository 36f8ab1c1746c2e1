/*
 * Groups the names beyond the limit into runs, erases from the caller's list whatever matches such
 * a group by camera and run, and words one warning per group.
 */
#include "join/runsbeyondpathlimit.h"

#include <algorithm>

QStringList setAsideRunsBeyondPathLimit(QList<SplitRun> &runs, const QStringList &beyondLimit,
                                        const QString &pathLimit)
{
    // Grouped as if whole: only which runs they belong to matters here.
    const QList<SplitRun> unreadableRuns = groupSplitFiles(beyondLimit, [](const QString &) { return qint64(188); });
    QStringList warnings;
    for (const SplitRun &unreadable : unreadableRuns) {
        // Erases in place and keeps the order of the remaining runs; a group that matches none
        // still gets its warning below.
        runs.erase(std::remove_if(runs.begin(), runs.end(),
                                  [&](const SplitRun &run) {
                                      return run.camera == unreadable.camera && run.run == unreadable.run;
                                  }),
                   runs.end());
        // Segments the grouping put in tooLargeToOrder count too; they come last, so first()
        // prefers an ordered one.
        const QStringList segments = unreadable.files + unreadable.tooLargeToOrder;
        // Stops at "is" or "are" because the warning goes on with "longer than the"; three
        // segments give "3 of its segments, ... their paths are".
        const QString which = segments.size() == 1
            ? segments.first() + QStringLiteral(" cannot be read, as its path is")
            : QString::number(segments.size()) + QStringLiteral(" of its segments, ") + segments.first()
                + QStringLiteral(" the first, cannot be read, as their paths are");
        warnings << QStringLiteral("WARNING: camera ") + QString::number(unreadable.camera) + QStringLiteral(" run ")
                + unreadable.run + QStringLiteral(" was not joined: ") + which + QStringLiteral(" longer than the ")
                + pathLimit
                + QStringLiteral(" this system can open - nothing of that run was joined or deleted; move the folder "
                                 "to a shorter path and run again\n");
    }
    return warnings;
}
