#include "support/processes.h"

#include <csignal>
#include <sys/types.h>

bool processAlive(qint64 pid)
{
    // A zombie still takes signal 0: a child counts as gone only once it is reaped.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

void killProcess(qint64 pid)
{
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}
