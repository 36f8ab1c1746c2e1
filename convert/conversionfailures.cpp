#include "convert/conversionfailures.h"

#include <QStringList>

QString conversionFailureLine(const QString &fileName, const QString &cause, const QString &consequence)
{
    QStringList parts{QStringLiteral("Failed to convert ") + fileName};
    for (const QString &part : {cause, consequence}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" - ")) + QLatin1Char('\n');
}

ConversionFailures::ConversionFailures(std::function<void(const QString &)> log, int &count)
    : log(std::move(log))
    , count(count)
{
}

void ConversionFailures::fileFailed(const QString &fileName, const QString &cause, const QString &consequence)
{
    // Counted before the line is logged: logging serves events, and the count must
    // already hold whatever a nested slot sees.
    ++count;
    log(conversionFailureLine(fileName, cause, consequence));
}
