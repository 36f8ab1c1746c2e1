/*
 * Reports no birth time, whatever the path.
 */
#include "folder/birthtime.h"

std::optional<qint64> birthTimeOf(const char *)
{
    return std::nullopt;
}
