/*
 * Converts the path to native form and returns the probe's answer unchanged.
 */
#include "join/writerquestion.h"

#include <QString>

WriterProbe::Answer askForWriter(const QString &path)
{
    return WriterProbe::ask(nativePathOf(path));
}
