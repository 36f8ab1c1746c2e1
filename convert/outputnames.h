#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Sources whose outputs would have the same name, letter case aside: a.ts and
// a.x.ts both make a.mp4, and so do a.ts and a.TS, which a card's own file system
// cannot tell apart. For each name that an earlier one in names already takes the
// output of: that earlier name.
QHash<QString, QString> sharedOutputs(const QStringList &names, const QString &extension);

// Why a source whose output an earlier one takes is not converted.
QString sharedOutputReason(const QString &earlier, const QString &outputName);
