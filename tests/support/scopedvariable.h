#pragma once

#include <QByteArray>
#include <QtGlobal>

// An environment variable set, or with a null value removed, for as long as this
// lives; then put back as it was.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : name(name)
        , wasSet(qEnvironmentVariableIsSet(name))
        , previous(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    ~ScopedVariable()
    {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    }

    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *name;
    bool wasSet;
    QByteArray previous;
};
