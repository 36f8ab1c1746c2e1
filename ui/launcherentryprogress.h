#pragma once

#include "ui/taskbarprogress.h"

#include <QString>
#include <QVariantMap>

// Linux docks and task managers: the launcher-entry D-Bus signal, sent to
// whoever listens on the session bus. Without a session bus it stays silent.
class LauncherEntryProgress : public TaskbarProgress
{
public:
    // desktopFileName names the application's desktop entry, e.g. "velmor.desktop".
    explicit LauncherEntryProgress(const QString &desktopFileName);

    void showProgress(double fraction) override;
    void showFailed() override;
    void clear() override;

private:
    void send(const QVariantMap &properties) const;

    const QString applicationUri;
};
