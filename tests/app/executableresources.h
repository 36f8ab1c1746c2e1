#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct ExecutableResource
{
    quint32 typeId = 0;
    quint32 nameId = 0; // 0 when the resource is named
    QString name;
    QByteArray data;
};

// Every resource of these numbered types in a built Windows executable, read
// through the system's resource functions; ok is false when the file cannot be
// opened as one.
QVector<ExecutableResource> executableResources(const QString &path, const QVector<quint32> &typeIds, bool *ok);
