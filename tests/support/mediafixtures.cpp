#include "support/mediafixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int toolTimeoutMs = 120000;
constexpr qint64 packetBytes = 188;

// Runs a real tool from PATH to completion; its standard output in *output when given.
bool runTool(const QString &name, const QStringList &arguments, QByteArray *output = nullptr)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(toolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList quietOverwrite()
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
}

// ffprobe gives times as decimal strings, absent when unknown.
double secondsOf(const QJsonObject &object, const QString &key)
{
    bool ok = false;
    const double seconds = object.value(key).toString().toDouble(&ok);
    return ok ? seconds : -1;
}

} // namespace

bool makeTransportStream(const QString &path, double seconds, bool withAudio)
{
    QStringList arguments = quietOverwrite();
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi")
              << QStringLiteral("-i") << QStringLiteral("testsrc=size=160x120:rate=25");
    if (withAudio)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi")
                  << QStringLiteral("-i") << QStringLiteral("sine=frequency=440:sample_rate=48000");
    arguments << QStringLiteral("-t") << QString::number(seconds)
              << QStringLiteral("-c:v") << QStringLiteral("mpeg2video") << QStringLiteral("-q:v") << QStringLiteral("2");
    // Audio takes a small share of the bytes, as on a real card, so leaving it out
    // of a conversion does not look like missing video.
    if (withAudio)
        arguments << QStringLiteral("-c:a") << QStringLiteral("mp2") << QStringLiteral("-b:a") << QStringLiteral("64k")
                  << QStringLiteral("-ac") << QStringLiteral("1");
    arguments << QStringLiteral("-f") << QStringLiteral("mpegts") << path;
    return runFfmpeg(arguments);
}

bool makeRawAudio(const QString &path, double seconds)
{
    QStringList arguments = quietOverwrite();
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi")
              << QStringLiteral("-i") << QStringLiteral("sine=frequency=440:sample_rate=16000")
              << QStringLiteral("-t") << QString::number(seconds)
              << QStringLiteral("-ac") << QStringLiteral("1")
              << QStringLiteral("-f") << QStringLiteral("s16le") << path;
    return runFfmpeg(arguments);
}

bool runFfmpeg(const QStringList &arguments)
{
    return runTool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin")} + arguments);
}

bool splitTransportStream(const QString &sourcePath, const QStringList &piecePaths)
{
    QFile source(sourcePath);
    if (piecePaths.isEmpty() || !source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stream = source.readAll();
    const qint64 packetsPerPiece = stream.size() / packetBytes / piecePaths.size();
    if (packetsPerPiece == 0)
        return false;
    qint64 offset = 0;
    for (int i = 0; i < piecePaths.size(); ++i) {
        const bool last = i == piecePaths.size() - 1;
        const qint64 length = last ? stream.size() - offset : packetsPerPiece * packetBytes;
        QFile piece(piecePaths.at(i));
        if (!piece.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || piece.write(stream.constData() + offset, length) != length)
            return false;
        offset += length;
    }
    return true;
}

MediaInfo probeMedia(const QString &path)
{
    QByteArray json;
    if (!runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                  QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"),
                  path},
                 &json))
        return MediaInfo();
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    MediaInfo info;
    info.seconds = secondsOf(format, QStringLiteral("duration"));
    info.startSeconds = secondsOf(format, QStringLiteral("start_time"));
    info.formatName = format.value(QStringLiteral("format_name")).toString();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString kind = stream.value(QStringLiteral("codec_type")).toString();
        info.streamKinds << kind;
        info.codecNames << stream.value(QStringLiteral("codec_name")).toString();
        if (kind == QLatin1String("audio") && info.sampleRate == 0) {
            info.sampleRate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
            info.channels = stream.value(QStringLiteral("channels")).toInt();
        }
    }
    return info;
}
