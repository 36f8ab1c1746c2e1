#pragma once

#include <QString>
#include <QStringList>

// The names in folder that end in one of the extensions (letter case aside) but
// cannot be told as text in the system's file name encoding, so that no path to
// them can be formed: each shown with its odd bytes as \xNN. Empty where the
// system's names are always text.
QStringList undecodableNames(const QString &folder, const QStringList &extensions);
