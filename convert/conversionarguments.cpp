#include "convert/conversionarguments.h"

QString partialPathFor(const QString &path)
{
    return path + QStringLiteral(".partial");
}

QStringList videoConversionArguments(const QString &inputPath, const QString &outputPath, bool dropAudio)
{
    QStringList arguments{QStringLiteral("-i"), inputPath,
                          QStringLiteral("-map"), QStringLiteral("0"),
                          QStringLiteral("-c"), QStringLiteral("copy")};
    if (dropAudio)
        arguments << QStringLiteral("-an");
    arguments << QStringLiteral("-f") << QStringLiteral("mp4") << outputPath;
    return arguments;
}

QStringList audioConversionArguments(const QString &inputPath, const QString &outputPath)
{
    return {QStringLiteral("-f"), QStringLiteral("s16le"),
            QStringLiteral("-ar"), QStringLiteral("16000"),
            QStringLiteral("-ac"), QStringLiteral("1"),
            QStringLiteral("-i"), inputPath,
            QStringLiteral("-f"), QStringLiteral("wav"),
            outputPath};
}
