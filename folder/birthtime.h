#pragma once

#include <QtGlobal>

#include <optional>

// When the file at the native path was made, where the system tells (Linux's statx);
// nothing elsewhere, or when the file system keeps no such time.
std::optional<qint64> birthTimeOf(const char *nativePath);
