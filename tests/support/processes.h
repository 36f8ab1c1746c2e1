#pragma once

#include <QtGlobal>

// Another process, known only by its id, as tests watch and end it.

// True while the process exists; on Linux a child that ended counts until it is reaped.
bool processAlive(qint64 pid);

// Ends the process at once, as a crash would.
void killProcess(qint64 pid);
