#pragma once

#include <QString>

#include <functional>

// Runs work on a thread of its own and waits for it in a local event loop, so
// that the window keeps painting and answering while the system takes its time
// (a flush of a big file to a slow card). Returns what work returned.
QString callInBackground(const std::function<QString()> &work);
