// bench_keptshare SOURCE.ts [ROUNDS]: per round, converts SOURCE with the window's
// own argument vector for a folder with a flight_cam WAV ("-an"), then measures
// the bytes of the streams that conversion left out, as the verification does
// right after it. Prints the median of each and their ratio.

#include "convert/conversionarguments.h"
#include "convert/conversionoutput.h"
#include "convert/transportstreampackets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace {

// Takes its list by value, so sorting leaves the caller's order alone. An even count averages the
// two middle values: of four, those at indexes 1 and 2. The list must hold at least one value.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.isEmpty()) {
        err << "usage: bench_keptshare SOURCE.ts [ROUNDS]\n";
        return 2;
    }
    const QString source = QFileInfo(arguments.at(0)).absoluteFilePath();
    const int rounds = arguments.size() > 1 ? arguments.at(1).toInt() : 5;
    const QString partial = partialPathFor(source + QStringLiteral(".mp4"));

    QList<double> conversionMs;
    QList<double> shareMs;
    qint64 leftOutBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        // With the previous round's file gone, the existence check below can only be met by what
        // this round's tool wrote.
        QFile::remove(partial);
        QProcess tool;
        // ffmpeg lists its input streams on standard error; merged, that listing reaches the
        // readAll() below, which the audio PIDs are taken from.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        tool.start(QStringLiteral("ffmpeg"), videoConversionArguments(source, partial, true));
        // Ends the tool's standard input, so a question from it meets end of file instead of
        // waiting for an answer.
        tool.closeWriteChannel();
        // -1 lifts QProcess's default limit of 30 seconds, which a long conversion could exceed.
        if (!tool.waitForFinished(-1) || !QFile::exists(partial)) {
            err << "bench_keptshare: the conversion failed\n";
            return 1;
        }
        conversionMs << timer.nsecsElapsed() / 1e6;
        const QString toolOutput = QString::fromLocal8Bit(tool.readAll());

        // Restarted before the listing is parsed, so the share's time covers finding the PIDs as
        // well as counting their bytes.
        timer.restart();
        QSet<int> audioPids;
        for (const ListedStream &stream : listedInputStreams(toolOutput)) {
            if (stream.kind == QLatin1String("Audio"))
                audioPids << stream.pid;
        }
        leftOutBytes = fileBytesOfPids(source, audioPids);
        shareMs << timer.nsecsElapsed() / 1e6;
        if (leftOutBytes <= 0) {
            err << "bench_keptshare: no audio bytes found\n";
            return 1;
        }
    }
    QFile::remove(partial);

    const qint64 sourceBytes = QFileInfo(source).size();
    // The last figure divides one median by the other, rather than taking the median of per-round
    // ratios: 50 ms against 2000 ms prints 0.025.
    out << "source_bytes " << sourceBytes << "\n"
        << "left_out_bytes " << leftOutBytes << "\n"
        << "conversion_ms " << median(conversionMs) << "\n"
        << "kept_share_ms " << median(shareMs) << "\n"
        << "kept_share_per_conversion " << median(shareMs) / median(conversionMs) << "\n";
    return 0;
}
