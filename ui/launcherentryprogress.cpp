#include "ui/launcherentryprogress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>

namespace {

// Where a session bus is announced; without one, asking for the bus could make
// the D-Bus library launch a daemon of its own.
bool sessionBusAnnounced()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
}

} // namespace

LauncherEntryProgress::LauncherEntryProgress(const QString &desktopFileName)
    : applicationUri(QStringLiteral("application://") + desktopFileName)
{
}

void LauncherEntryProgress::showProgress(double fraction)
{
    send({{QStringLiteral("progress"), fraction}, {QStringLiteral("progress-visible"), true},
          {QStringLiteral("urgent"), false}});
}

void LauncherEntryProgress::showFailed()
{
    // The nearest thing to an error state a launcher entry has.
    send({{QStringLiteral("progress-visible"), false}, {QStringLiteral("urgent"), true}});
}

void LauncherEntryProgress::clear()
{
    send({{QStringLiteral("progress-visible"), false}, {QStringLiteral("urgent"), false}});
}

void LauncherEntryProgress::send(const QVariantMap &properties) const
{
    if (!sessionBusAnnounced())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/velmor/LauncherEntry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    update << applicationUri << properties;
    bus.send(update);
}
