/*
 * Picks the first usable Unix socket from a D-Bus address list. The list is split at semicolons
 * into entries and an entry at commas into key=value pairs, whose path or abstract value is
 * unescaped into the socket's name. An entry with a broken, empty or second name is dropped and
 * the next one tried.
 */
#include "progress/sessionbusaddress.h"

#include <QStringList>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes the %XX escapes of an address value; nothing for a broken escape.
std::optional<QByteArray> unescaped(const QString &value)
{
    // An escape stands for one byte, not one character, so the work is done on UTF-8 bytes.
    const QByteArray bytes = value.toUtf8();
    QByteArray result;
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '%') {
            result += bytes.at(i);
            continue;
        }
        // "%2f" gives 2 * 16 + 15 = 47, a slash; an escape cut off by the end of the value leaves
        // high at -1, which keeps the second digit from being read.
        const int high = i + 2 < bytes.size() ? hexDigit(bytes.at(i + 1)) : -1;
        const int low = high >= 0 ? hexDigit(bytes.at(i + 2)) : -1;
        if (low < 0)
            return std::nullopt;
        result += char(high * 16 + low);
        i += 2;
    }
    return result;
}

} // namespace

std::optional<BusSocket> firstUnixBusSocket(const QString &addresses)
{
    const QStringList entries = addresses.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (!entry.startsWith(QLatin1String("unix:")))
            continue;
        std::optional<BusSocket> found;
        bool broken = false;
        const QStringList pairs = entry.mid(5).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &pair : pairs) {
            const int equals = pair.indexOf(QLatin1Char('='));
            const QString key = pair.left(equals);
            // Without an equals sign left(-1) returns the whole pair, so a bare "path" would pass
            // the key test alone.
            if (equals < 0 || (key != QLatin1String("path") && key != QLatin1String("abstract")))
                continue;
            const std::optional<QByteArray> name = unescaped(pair.mid(equals + 1));
            // One socket per address; a second one makes it unusable.
            if (!name || name->isEmpty() || found) {
                broken = true;
                break;
            }
            found = BusSocket{*name, key == QLatin1String("abstract"), entry};
        }
        if (found && !broken)
            return found;
    }
    return std::nullopt;
}
