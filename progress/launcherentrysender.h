#pragma once

#include "progress/sessionbusaddress.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Sends launcher-entry updates from a thread of its own: whatever the bus does,
// only that thread waits for it. The bus is asked once whether it answers at all;
// one that does not is left alone for the rest of the session.
class LauncherEntrySender : public QObject
{
    Q_OBJECT

public:
    LauncherEntrySender(const QString &applicationUri, const BusSocket &bus);

    // Called on the sender's thread.
    void send(const QVariantMap &properties);

private:
    bool connected();

    enum class BusState { NotAsked, Connected, Silent };

    const QString applicationUri;
    const BusSocket bus;
    BusState state = BusState::NotAsked;
    QDBusConnection connection{QString()};
};
