#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Reading what the conversion tool printed while it converted one file: the
// streams it found, which of them it would not put into the MP4, and why it failed.

struct ListedStream
{
    int index = -1; // input stream number, as in "Stream #0:2"
    int pid = -1;   // transport-stream PID, -1 when the tool did not show one
    QString kind;   // "Video", "Audio", "Data", "Subtitle", ...
    QString codec;  // as the tool names it, e.g. "klv"

    bool operator==(const ListedStream &other) const
    {
        return index == other.index && pid == other.pid && kind == other.kind && codec == other.codec;
    }
};

// The streams of the first input, in the tool's order.
QList<ListedStream> listedInputStreams(const QString &toolOutput);

// Output stream number to input stream number, from the tool's "Stream mapping:".
QMap<int, int> streamMapping(const QString &toolOutput);

struct RefusedStream
{
    int outputIndex = -1; // known when the MP4 muxer refused it
    QString codec;
    int inputIndex = -1;  // known when the tool could not take it from the input at all

    bool operator==(const RefusedStream &other) const
    {
        return outputIndex == other.outputIndex && codec == other.codec && inputIndex == other.inputIndex;
    }
};

// The streams the MP4 muxer said it cannot store ("Could not find tag for codec
// X in stream #N, codec not currently supported in container"), and those of a
// kind the tool does not know and so cannot copy ("Cannot map stream #0:N -
// unsupported type").
QList<RefusedStream> refusedStreams(const QString &toolOutput);

// What to do after a run that the container refused.
struct StreamRefusalOutcome
{
    QList<ListedStream> leaveOut; // input streams to convert without next time
    QString failure;              // set when converting again cannot help

    bool operator==(const StreamRefusalOutcome &other) const
    {
        return leaveOut == other.leaveOut && failure == other.failure;
    }
};

// Empty when the tool refused no stream. Refusals are mapped back to input
// streams through the tool's own mapping; a refusal of the last video stream,
// or of a stream already left out, cannot be mended by converting again.
StreamRefusalOutcome streamRefusalOutcome(const QString &toolOutput, const QList<int> &alreadyLeftOut);

// The last line in which the tool said what went wrong, with its "[muxer @ 0x…] "
// tag, or one of the job's own paths, in front of it dropped; empty when there is none.
QString lastToolErrorLine(const QString &toolOutput, const QStringList &jobPaths);

// The same for the last line that ends in what the system said went wrong (no
// space left, a read-only file system, ...): the tool may say so and still exit with 0.
QString lastSystemErrorLine(const QString &toolOutput, const QStringList &jobPaths);
