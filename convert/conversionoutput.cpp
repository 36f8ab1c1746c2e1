#include "convert/conversionoutput.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// The tool puts text from inside a file (service names, titles) only after a
// metadata key, on an indented line, and turns line breaks in it into indented
// continuation lines. Its own messages start at the beginning of a line, so every
// reader here matches whole lines, anchored where the tool writes them.

// "[mp4 @ 0x55e993b60200] " as glibc prints the pointer, "[mp4 @ 000001C2F3A4B5C0] " as Windows does.
const QString componentTagPattern = QStringLiteral("\\[[^\\]\\s]+ @ (?:0x)?[0-9a-fA-F]+\\] ");

// Progress lines end in a carriage return, the rest in line feeds.
QStringList outputLines(const QString &toolOutput)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]+"));
    return toolOutput.split(lineEnd, Qt::SkipEmptyParts);
}

// Lines that say nothing about a failure: stream listings and mappings (indented),
// progress and summary lines, and the tool's empty "... -- " reason lines.
bool isToolChatter(const QString &line)
{
    static const QStringList chatterStarts{
        QStringLiteral("Stream mapping:"), QStringLiteral("Press [q]"), QStringLiteral("frame="),
        QStringLiteral("size="), QStringLiteral("video:"), QStringLiteral("Input #"),
        QStringLiteral("Output #"), QStringLiteral("Conversion failed!"), QStringLiteral("ffmpeg version")};
    if (line.trimmed().isEmpty() || line.at(0).isSpace() || line.trimmed().endsWith(QLatin1String("--")))
        return true;
    for (const QString &start : chatterStarts) {
        if (line.startsWith(start))
            return true;
    }
    return false;
}

QString lowerKind(const ListedStream &stream)
{
    return stream.kind.isEmpty() ? QString() : stream.kind.toLower() + QLatin1Char(' ');
}

} // namespace

QList<ListedStream> listedInputStreams(const QString &toolOutput)
{
    // Older builds list a program's streams one level deeper.
    static const QRegularExpression streamLine(
        QStringLiteral("^ {2,4}Stream #0:(\\d+)(?:\\[0x([0-9a-fA-F]+)\\])?(?:\\([^)]*\\))?: (\\w+): ([^\\s,]+)"));
    QList<ListedStream> streams;
    bool inFirstInput = false;
    for (const QString &line : outputLines(toolOutput)) {
        if (line.startsWith(QLatin1String("Input #"))) {
            inFirstInput = line.startsWith(QLatin1String("Input #0,"));
            continue;
        }
        if (line.startsWith(QLatin1String("Output #")) || line.startsWith(QLatin1String("Stream mapping:")))
            inFirstInput = false;
        if (!inFirstInput)
            continue;
        const QRegularExpressionMatch match = streamLine.match(line);
        if (!match.hasMatch())
            continue;
        ListedStream stream;
        stream.index = match.captured(1).toInt();
        stream.pid = match.captured(2).isEmpty() ? -1 : match.captured(2).toInt(nullptr, 16);
        stream.kind = match.captured(3);
        stream.codec = match.captured(4);
        streams << stream;
    }
    return streams;
}

QMap<int, int> streamMapping(const QString &toolOutput)
{
    static const QRegularExpression mappingLine(QStringLiteral("^  Stream #0:(\\d+) -> #0:(\\d+) "));
    QMap<int, int> inputOf;
    bool inMapping = false;
    for (const QString &line : outputLines(toolOutput)) {
        if (line == QLatin1String("Stream mapping:")) {
            inMapping = true;
            continue;
        }
        // The mapping's lines follow its heading with nothing between them.
        const QRegularExpressionMatch match = mappingLine.match(line);
        inMapping = inMapping && match.hasMatch();
        if (inMapping)
            inputOf.insert(match.captured(2).toInt(), match.captured(1).toInt());
    }
    return inputOf;
}

QList<RefusedStream> refusedStreams(const QString &toolOutput)
{
    // The muxer's refusal always carries its component tag; the tool's own
    // "Cannot map" has had one in some versions and none in others.
    static const QRegularExpression refusal(
        QStringLiteral("^") + componentTagPattern
        + QStringLiteral("Could not find tag for codec (\\S+) in stream #(\\d+), codec not currently supported in container$"));
    static const QRegularExpression unknownKind(QStringLiteral("^(?:") + componentTagPattern
                                                + QStringLiteral(")?Cannot map stream #0:(\\d+) - unsupported type\\.?$"));
    QList<RefusedStream> refused;
    QList<RefusedStream> unknown;
    for (const QString &line : outputLines(toolOutput)) {
        QRegularExpressionMatch match = refusal.match(line);
        if (match.hasMatch()) {
            refused << RefusedStream{match.captured(2).toInt(), match.captured(1), -1};
            continue;
        }
        match = unknownKind.match(line);
        if (match.hasMatch())
            unknown << RefusedStream{-1, QString(), match.captured(1).toInt()};
    }
    return refused + unknown;
}

StreamRefusalOutcome streamRefusalOutcome(const QString &toolOutput, const QList<int> &alreadyLeftOut)
{
    StreamRefusalOutcome outcome;
    const QList<RefusedStream> refused = refusedStreams(toolOutput);
    if (refused.isEmpty())
        return outcome;
    const QList<ListedStream> listed = listedInputStreams(toolOutput);
    const QMap<int, int> inputOf = streamMapping(toolOutput);

    QList<int> leftOut = alreadyLeftOut;
    for (const RefusedStream &refusal : refused) {
        // With "-an" or streams already left out, the tool counts output streams differently.
        const int input = refusal.inputIndex >= 0 ? refusal.inputIndex : inputOf.value(refusal.outputIndex, -1);
        ListedStream stream{input, -1, QString(), refusal.codec};
        for (const ListedStream &candidate : listed) {
            if (candidate.index == input)
                stream = candidate;
        }
        if (input < 0) {
            outcome.failure = QStringLiteral("the MP4 cannot store its output stream #%1 (%2), and ffmpeg did not "
                                             "say which input stream that is")
                                  .arg(refusal.outputIndex)
                                  .arg(refusal.codec);
            break;
        }
        if (leftOut.contains(input)) {
            outcome.failure = QStringLiteral("ffmpeg still refused its %1stream #%2 (%3) after it was left out")
                                  .arg(lowerKind(stream))
                                  .arg(input)
                                  .arg(stream.codec);
            break;
        }
        leftOut << input;
        bool videoRemains = false;
        for (const ListedStream &candidate : listed) {
            if (candidate.kind == QLatin1String("Video") && !leftOut.contains(candidate.index))
                videoRemains = true;
        }
        if (stream.kind == QLatin1String("Video") && !videoRemains) {
            outcome.failure = QStringLiteral("its video stream #%1 (%2) cannot be stored in an MP4")
                                  .arg(input)
                                  .arg(stream.codec);
            break;
        }
        outcome.leaveOut << stream;
    }
    if (!outcome.failure.isEmpty())
        outcome.leaveOut.clear();
    return outcome;
}

namespace {

// The tool's own line with its component tag, or one of the job's paths, in front of it dropped.
QString toolLineText(const QString &line, const QStringList &jobPaths)
{
    static const QRegularExpression componentTag(QStringLiteral("^") + componentTagPattern);
    QString text = line.trimmed();
    text.remove(componentTag);
    for (const QString &path : jobPaths) {
        if (!path.isEmpty() && text.startsWith(path + QStringLiteral(": "))) {
            text.remove(0, path.size() + 2);
            break;
        }
    }
    return text;
}

// The last of the tool's own lines for which accept holds, made plain.
QString lastToolLine(const QString &toolOutput, const QStringList &jobPaths,
                     const std::function<bool(const QString &)> &accept)
{
    const QStringList lines = outputLines(toolOutput);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (isToolChatter(*line))
            continue;
        const QString text = toolLineText(*line, jobPaths);
        if (accept(text))
            return text;
    }
    return QString();
}

} // namespace

QString lastToolErrorLine(const QString &toolOutput, const QStringList &jobPaths)
{
    return lastToolLine(toolOutput, jobPaths, [](const QString &) { return true; });
}

QString lastSystemErrorLine(const QString &toolOutput, const QStringList &jobPaths)
{
    // As the C libraries of Linux and Windows word them.
    static const QStringList systemReasons{
        QStringLiteral("No space left on device"), QStringLiteral("Disk quota exceeded"),
        QStringLiteral("Read-only file system"),   QStringLiteral("Permission denied"),
        QStringLiteral("File name too long"),      QStringLiteral("Filename too long")};
    return lastToolLine(toolOutput, jobPaths, [](const QString &text) {
        return std::any_of(systemReasons.cbegin(), systemReasons.cend(),
                           [&text](const QString &reason) { return text.endsWith(reason); });
    });
}
