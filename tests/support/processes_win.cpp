/*
 * Looks up a process by id through a short-lived handle, closed again before the function returns.
 */
#include "support/processes.h"

#include <windows.h>

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return false;
    // A process handle is signalled once its process has ended, so a zero-length wait that times
    // out means it still runs.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

void killProcess(qint64 pid)
{
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!process)
        return;
    TerminateProcess(process, 1);
    CloseHandle(process);
}
