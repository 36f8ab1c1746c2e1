#include "cli/stopsignals.h"

#include <QMetaObject>

#include <windows.h>

namespace {

StopSignals *receiver = nullptr;
// Set once the run has stopped, so that a closing console waits for it. Left to
// the end of the process: a handler may still be waiting on it.
HANDLE stoppedEvent = nullptr;

// Called on a thread of the system's own.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        QMetaObject::invokeMethod(receiver, "stopRequested", Qt::QueuedConnection);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        QMetaObject::invokeMethod(receiver, "stopRequested", Qt::QueuedConnection);
        // The system ends the program once this returns (and after 5 s in any case).
        WaitForSingleObject(stoppedEvent, 4500);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// All a handler needs is global, as the system calls it without an object.
struct StopSignals::Platform
{
};

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
    , platform(new Platform)
{
    receiver = this;
    stoppedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopSignals::~StopSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    stopped();
    receiver = nullptr;
    delete platform;
}

void StopSignals::stopped()
{
    if (stoppedEvent)
        SetEvent(stoppedEvent);
}
