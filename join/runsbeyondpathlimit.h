#pragma once

#include "join/splitrun.h"

#include <QStringList>

// Runs some of whose segments, named in beyondLimit, have paths longer than the
// system opens (pathLimit, as pathLimitText gives it): joined without them, a
// run would lose their part of the recording. Takes those runs out of runs and
// gives one WARNING line for each.
QStringList setAsideRunsBeyondPathLimit(QList<SplitRun> &runs, const QStringList &beyondLimit,
                                        const QString &pathLimit);
