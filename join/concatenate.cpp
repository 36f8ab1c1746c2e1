#include "join/concatenate.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Large enough to copy at the disk's own pace, small enough to keep memory flat.
constexpr std::size_t copyBufferSize = 1024 * 1024;

// The local 8-bit encoding cannot name every file on Windows; its wide path can.
std::filesystem::path streamPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

Concatenate::Concatenate(const QStringList &files, const QString &folderPath,
                         const QString &outputPath)
    : files(files)
    , folderPath(folderPath)
    , outputPath(outputPath)
{
}

void Concatenate::run()
{
    qDebug() << "\nConcatenate::run() - Concatenate list of split camera files to output file";

    if (files.isEmpty()) {
        emit concatenationEnded();
        return;
    }

    const QString partialPath = outputPath + QStringLiteral(".partial");
    QFile::remove(partialPath);

    // Unbuffered: every write below already hands over a whole buffer.
    std::ofstream output;
    output.rdbuf()->pubsetbuf(nullptr, 0);
    output.open(streamPath(partialPath), std::ios::binary | std::ios::trunc);

    qint64 expectedBytes = 0;
    QString error = appendSegments(output, expectedBytes);
    output.close();
    const QFileInfo partialInfo(partialPath);
    const bool partialExists = partialInfo.exists();
    const qint64 actualBytes = partialExists ? partialInfo.size() : 0;

    if (error.isEmpty() && expectedBytes > 0 && partialExists && expectedBytes == actualBytes) {
        QFile::remove(outputPath);
        if (QFile::rename(partialPath, outputPath)) {
            emit concatenationMessage(QStringLiteral("Completed concatenation: ") + outputPath
                                      + QStringLiteral("\n"));
            emit concatenationEnded();
            return;
        }
        error = QStringLiteral("could not rename ") + partialPath;
    }

    if (QFileInfo::exists(partialPath) && !QFile::remove(partialPath))
        emit concatenationMessage(QStringLiteral("Could not remove ") + partialPath
                                  + QStringLiteral("\n"));

    const QString reason = !error.isEmpty()
        ? error
        : QStringLiteral("expected %1 bytes, got %2").arg(expectedBytes).arg(actualBytes);
    emit concatenationMessage(QStringLiteral("Failed to concatenate ") + outputPath
                              + QStringLiteral(" - ") + reason + QStringLiteral("\n"));
    emit concatenationFailed();
}

QString Concatenate::appendSegments(std::ofstream &output, qint64 &expectedBytes)
{
    std::vector<char> buffer(copyBufferSize);
    for (const QString &name : files) {
        if (isInterruptionRequested())
            return QStringLiteral("stopped before ") + name;
        const QString segmentPath = folderPath + name;
        const QFileInfo segmentInfo(segmentPath);
        if (!segmentInfo.exists())
            return QStringLiteral("missing segment ") + name;
        emit concatenationMessage(QStringLiteral("Adding ") + name
                                  + QStringLiteral(" to output stream\n"));
        const qint64 size = segmentInfo.size();
        expectedBytes += size;
        // Only counted: an empty copy would put the output stream into its failed state.
        if (size == 0)
            continue;

        std::ifstream input;
        input.rdbuf()->pubsetbuf(nullptr, 0);
        input.open(streamPath(segmentPath), std::ios::binary);
        if (!input)
            return QStringLiteral("could not read ") + name;
        // A read error ends the copy short; the size check reports it.
        for (;;) {
            input.read(buffer.data(), std::streamsize(buffer.size()));
            output.write(buffer.data(), input.gcount());
            if (!input)
                break;
            if (isInterruptionRequested())
                return QStringLiteral("stopped while adding ") + name;
        }
    }
    return QString();
}
