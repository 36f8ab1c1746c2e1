#pragma once

#include <filesystem>

class QString;

// A path as the system's own calls take it: UTF-16 on Windows, the bytes the
// file system stores elsewhere.
using NativePath = std::filesystem::path::string_type;

NativePath nativePathOf(const QString &path);
