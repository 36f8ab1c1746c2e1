/*
 * Builds the ffmpeg argument lists for the video and audio conversions. The video list comes
 * first, and the with... functions each return a changed copy, so they can be applied one after
 * another. ffmpeg ties an option to the file named after it, so each function finds its place by
 * searching for "-i", "-map 0" or "-f" rather than by a fixed position.
 */
#include "convert/conversionarguments.h"

QString partialPathFor(const QString &path)
{
    return path + QStringLiteral(".partial");
}

QStringList videoConversionArguments(const QString &inputPath, const QString &outputPath, bool dropAudio)
{
    return videoConversionArguments(inputPath, outputPath, dropAudio, false);
}

QStringList videoConversionArguments(const QString &inputPath, const QString &outputPath, bool dropAudio,
                                     bool hvc1SampleEntry)
{
    // "-map 0" takes every input stream; without it ffmpeg would pick one of each kind.
    QStringList arguments{QStringLiteral("-i"), inputPath,
                          QStringLiteral("-map"), QStringLiteral("0"),
                          QStringLiteral("-c"), QStringLiteral("copy")};
    if (dropAudio)
        arguments << QStringLiteral("-an");
    if (hvc1SampleEntry)
        arguments << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    arguments << QStringLiteral("-f") << QStringLiteral("mp4") << outputPath;
    return arguments;
}

// A negative map only removes what an earlier map selected, so it goes right after "-map 0". That
// pair stays, so further calls can leave out more streams: 3 and then 5 gives "-map 0 -map -0:5
// -map -0:3". A list without the pair comes back unchanged.
QStringList withInputStreamLeftOut(const QStringList &arguments, int inputIndex)
{
    QStringList narrowed = arguments;
    for (int i = 0; i + 1 < narrowed.size(); ++i) {
        if (narrowed.at(i) == QLatin1String("-map") && narrowed.at(i + 1) == QLatin1String("0")) {
            narrowed.insert(i + 2, QStringLiteral("-map"));
            narrowed.insert(i + 3, QStringLiteral("-0:") + QString::number(inputIndex));
            break;
        }
    }
    return narrowed;
}

QStringList withCorruptPacketsDropped(const QStringList &arguments)
{
    QStringList dropping = arguments;
    const int input = dropping.indexOf(QStringLiteral("-i"));
    // An input option, so it must stand before "-i". The value goes in first, and the flag
    // inserted at the same index pushes it one place on.
    dropping.insert(qMax(0, input), QStringLiteral("+discardcorrupt"));
    dropping.insert(qMax(0, input), QStringLiteral("-fflags"));
    return dropping;
}

QStringList withCreationTime(const QStringList &arguments, const QString &creationTime)
{
    if (creationTime.isEmpty())
        return arguments;
    QStringList dated = arguments;
    // An output option, so before the output's format and path.
    const int format = qMax(0, dated.lastIndexOf(QStringLiteral("-f")));
    dated.insert(format, QStringLiteral("creation_time=") + creationTime);
    dated.insert(format, QStringLiteral("-metadata"));
    return dated;
}

QStringList audioConversionArguments(const QString &inputPath, const QString &outputPath)
{
    // The first three options describe the raw input and must precede "-i"; the second "-f"
    // belongs to the output.
    return {QStringLiteral("-f"), QStringLiteral("s16le"),
            QStringLiteral("-ar"), QStringLiteral("16000"),
            QStringLiteral("-ac"), QStringLiteral("1"),
            QStringLiteral("-i"), inputPath,
            QStringLiteral("-f"), QStringLiteral("wav"),
            outputPath};
}
