#include "folder/pathlimit.h"

#include "folder/nativepath.h"

#include <QString>

#include <climits>

namespace {

// The kernel takes paths of up to PATH_MAX bytes with their terminating zero.
constexpr int longestPath = PATH_MAX - 1;

} // namespace

bool isBeyondPathLimit(const QString &path)
{
    return nativePathOf(path).size() > std::size_t(longestPath);
}

QString pathLimitText()
{
    return QString::number(longestPath) + QStringLiteral(" bytes");
}
