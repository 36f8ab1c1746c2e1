#include "progress/taskbarprogress.h"

#include "progress/launcherentrysender.h"
#include "progress/sessionbusaddress.h"

#include <QString>
#include <QThread>
#include <QVariantMap>

namespace {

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

// Longer than the sender takes to notice it is being shut down while it asks the bus.
constexpr unsigned long shutdownWaitMs = 2000;

} // namespace

LauncherEntryProgress::LauncherEntryProgress(const QString &desktopFileName)
{
    const std::optional<BusSocket> bus = firstUnixBusSocket(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    if (!bus)
        return;
    thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("launcher entry"));
    sender = std::make_unique<LauncherEntrySender>(QStringLiteral("application://") + desktopFileName, *bus);
    sender->moveToThread(thread.get());
    thread->start();
}

LauncherEntryProgress::~LauncherEntryProgress()
{
    if (!thread)
        return;
    // Behind the updates still queued, so a live bus gets the last of them.
    QMetaObject::invokeMethod(sender.get(), [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    thread->requestInterruption();
    if (!thread->wait(shutdownWaitMs)) {
        // Still inside the D-Bus library, on a bus that answered and then stopped:
        // nothing can stop that call safely, and a running thread must not be
        // destroyed. Both are left to the end of the process rather than holding it.
        static_cast<void>(thread.release());
        static_cast<void>(sender.release());
    }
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

void LauncherEntryProgress::send(const QVariantMap &properties)
{
    if (!sender)
        return;
    LauncherEntrySender *const target = sender.get();
    QMetaObject::invokeMethod(target, [target, properties] { target->send(properties); }, Qt::QueuedConnection);
}

std::unique_ptr<TaskbarProgress> createTaskbarProgress(QWidget *)
{
    return std::make_unique<LauncherEntryProgress>(QStringLiteral("velmor.desktop"));
}
