#include "join/writerquestion.h"

#include <QDir>
#include <QFile>
#include <QString>

WriterProbe::Answer askForWriter(const QString &path)
{
#ifdef Q_OS_WIN
    return WriterProbe::ask(QDir::toNativeSeparators(path).toStdWString());
#else
    return WriterProbe::ask(QFile::encodeName(path).toStdString());
#endif
}
