/*
 * Pulls the source's playing time out of a conversion's text output, walking its lines while
 * tracking whether they still belong to input 0's indented header.
 */
#include "convert/sourceduration.h"

#include "convert/mp4verification.h"

#include <QRegularExpression>
#include <QStringList>

std::optional<double> conversionInputDuration(const QString &toolOutput)
{
    // Splitting at carriage returns too, and dropping empty parts, leaves no empty line for
    // line.at(0) to fail on.
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]+"));
    bool inFirstInput = false;
    const QStringList lines = toolOutput.split(lineEnd, Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("Input #"))) {
            inFirstInput = line.startsWith(QLatin1String("Input #0,"));
            continue;
        }
        // Only the input's own header counts; outputs and later inputs have their own.
        if (!line.at(0).isSpace())
            inFirstInput = false;
        if (inFirstInput && line.trimmed().startsWith(QLatin1String("Duration:")))
            return parseDuration(line);
    }
    return std::nullopt;
}
