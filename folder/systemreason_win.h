#pragma once

#include <QString>

// The last error of the calling thread, worded as the system words it, as Qt's own file errors are.
QString lastSystemReason();
