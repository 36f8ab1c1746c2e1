#include "folder/undecodablenames.h"

QStringList undecodableNames(const QString &, const QStringList &)
{
    // Windows keeps every name as UTF-16 text.
    return QStringList();
}
