#pragma once

#include "ui/taskbarprogress.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class LauncherEntrySender;
class QThread;

// Linux docks and task managers: the launcher-entry D-Bus signal, sent to
// whoever listens on the session bus that DBUS_SESSION_BUS_ADDRESS names. Without
// that address it stays silent, and no bus is ever started for it. The window's
// thread only hands updates on; a thread of their own talks to the bus.
class LauncherEntryProgress : public TaskbarProgress
{
public:
    // desktopFileName names the application's desktop entry, e.g. "velmor.desktop".
    explicit LauncherEntryProgress(const QString &desktopFileName);
    ~LauncherEntryProgress() override;

    void showProgress(double fraction) override;
    void showFailed() override;
    void clear() override;

private:
    void send(const QVariantMap &properties);

    // Both null without a session bus.
    std::unique_ptr<QThread> thread;
    std::unique_ptr<LauncherEntrySender> sender;
};
