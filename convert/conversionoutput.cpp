#include "convert/conversionoutput.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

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
    static const QRegularExpression streamLine(
        QStringLiteral("^\\s+Stream #0:(\\d+)(?:\\[0x([0-9a-fA-F]+)\\])?(?:\\([^)]*\\))?: (\\w+): ([^\\s,]+)"));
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
    static const QRegularExpression mappingLine(QStringLiteral("^\\s+Stream #0:(\\d+) -> #0:(\\d+)"));
    QMap<int, int> inputOf;
    for (const QString &line : outputLines(toolOutput)) {
        const QRegularExpressionMatch match = mappingLine.match(line);
        if (match.hasMatch())
            inputOf.insert(match.captured(2).toInt(), match.captured(1).toInt());
    }
    return inputOf;
}

QList<RefusedStream> refusedStreams(const QString &toolOutput)
{
    static const QRegularExpression refusal(QStringLiteral(
        "Could not find tag for codec (\\S+) in stream #(\\d+), codec not currently supported in container"));
    static const QRegularExpression unknownKind(QStringLiteral("Cannot map stream #0:(\\d+) - unsupported type"));
    QList<RefusedStream> refused;
    QRegularExpressionMatchIterator matches = refusal.globalMatch(toolOutput);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        refused << RefusedStream{match.captured(2).toInt(), match.captured(1), -1};
    }
    matches = unknownKind.globalMatch(toolOutput);
    while (matches.hasNext())
        refused << RefusedStream{-1, QString(), matches.next().captured(1).toInt()};
    return refused;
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

QString lastToolErrorLine(const QString &toolOutput, const QStringList &jobPaths)
{
    static const QRegularExpression componentTag(QStringLiteral("^\\[[^\\]]* @ 0x[0-9a-fA-F]+\\] "));
    const QStringList lines = outputLines(toolOutput);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (isToolChatter(*line))
            continue;
        QString reason = line->trimmed();
        reason.remove(componentTag);
        for (const QString &path : jobPaths) {
            if (!path.isEmpty() && reason.startsWith(path + QStringLiteral(": "))) {
                reason.remove(0, path.size() + 2);
                break;
            }
        }
        return reason;
    }
    return QString();
}

QString withFailureReason(const QString &line, const QString &reason)
{
    if (reason.isEmpty() || !line.endsWith(QLatin1Char('\n')))
        return line;
    return line.left(line.size() - 1) + QStringLiteral(" - ") + reason + QLatin1Char('\n');
}
