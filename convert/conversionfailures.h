#pragma once

#include <QString>

#include <functional>

// "Failed to convert <file>", then what is known of why: the cause first (what the
// system or the tool said went wrong), then what became of the file. Empty parts
// are left out; the line ends in a line break.
QString conversionFailureLine(const QString &fileName, const QString &cause, const QString &consequence = QString());

// The one place where a file that failed to convert is logged and counted.
class ConversionFailures
{
public:
    // log receives each line; count is the run's failure count, which other
    // failures (folders, joins) add to as well.
    ConversionFailures(std::function<void(const QString &)> log, int &count);

    void fileFailed(const QString &fileName, const QString &cause, const QString &consequence = QString());

private:
    const std::function<void(const QString &)> log;
    int &count;
};
