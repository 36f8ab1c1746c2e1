#include "join/writerquestion.h"

#include <QDir>
#include <QFile>
#include <QString>

WriterProbe::NativePath nativePathOf(const QString &path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toStdWString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

WriterProbe::Answer askForWriter(const QString &path)
{
    return WriterProbe::ask(nativePathOf(path));
}
