#include "folder/pathlimit.h"

#include "folder/nativepath.h"

#include <QString>

namespace {

// Qt and the conversion tool both open long paths in their extended form
// ("\\?\" and the path, ending in a zero), which takes 32767 characters in all.
constexpr int longestPath = 32767 - 4 - 1;

} // namespace

bool isBeyondPathLimit(const QString &path)
{
    return nativePathOf(path).size() > std::size_t(longestPath);
}

QString pathLimitText()
{
    return QString::number(longestPath) + QStringLiteral(" characters");
}
