#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A Unix socket a D-Bus bus listens on.
struct BusSocket
{
    // The socket's path, or its name in the abstract namespace.
    QByteArray name;
    bool abstract = false;
    // The one address it was read from, as written, so a connection goes where the socket was asked.
    QString address;

    bool operator==(const BusSocket &other) const
    {
        return name == other.name && abstract == other.abstract && address == other.address;
    }
};

// The first Unix socket of a D-Bus address list such as
// "unix:path=/run/user/1000/bus,guid=…" or "tcp:host=…;unix:abstract=/tmp/dbus-x";
// nothing when it has none. Other transports are passed over: only a socket can be
// asked beforehand whether anyone answers on it, and an address that would start
// a bus of its own ("autolaunch:") is never one to use.
std::optional<BusSocket> firstUnixBusSocket(const QString &addresses);
