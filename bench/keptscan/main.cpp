// bench_keptscan SOURCE.ts: how long the event loop goes unserved while the kept
// streams of SOURCE are measured (its audio taken as left out, as with a flight_cam
// WAV), first as the window once did, on the event loop's own thread, then with
// KeptShareScan, in the same run. Also how soon a stop ends a scan under way.
// Prints one figure a line.

#include "convert/keptsharescan.h"
#include "convert/streamtimespan.h"
#include "convert/transportstreampackets.h"
#include "jobs/stopguard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr int tickMs = 5;
constexpr int stopAfterMs = 300;
const QSet<int> audioStreamTypes{0x03, 0x04, 0x0F, 0x11};

// The longest time a 5 ms timer waited while work ran in the event loop.
struct Gap
{
    qint64 longestNs = 0;
    qint64 workNs = 0;
};

Gap watchWhile(const std::function<void()> &work)
{
    QElapsedTimer clock;
    Gap gap;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gap.longestNs = std::max(gap.longestNs, now - lastTick);
        lastTick = now;
    });
    QTimer::singleShot(2 * tickMs, [&] {
        QElapsedTimer timer;
        timer.start();
        work();
        gap.workNs = timer.nsecsElapsed();
        // One more tick after the work, so a blocked end is seen.
        QTimer::singleShot(2 * tickMs, &QCoreApplication::quit);
    });
    clock.start();
    ticker.start(tickMs);
    QCoreApplication::exec();
    return gap;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().size() != 2) {
        std::fprintf(stderr, "usage: bench_keptscan SOURCE.ts\n");
        return 2;
    }
    const QString source = QCoreApplication::arguments().at(1);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_keptscan: cannot read %s\n", qPrintable(source));
        return 1;
    }
    QSet<int> leftOut;
    QSet<int> kept;
    for (const ProgramStream &stream : programStreams(file.read(4 * 1024 * 1024)))
        (audioStreamTypes.contains(stream.streamType) ? leftOut : kept) << stream.pid;
    if (leftOut.isEmpty() || kept.isEmpty()) {
        std::fprintf(stderr, "bench_keptscan: needs a recording with audio and video\n");
        return 1;
    }

    qint64 baselineBytes = -1;
    const Gap baseline = watchWhile([&] {
        baselineBytes = fileBytesOfPids(source, leftOut);
        pidsTimeSpanSeconds(source, kept);
    });
    KeptStreams measured;
    const StopGuard running;
    const Gap scanned = watchWhile([&] {
        KeptShareScan scan(source, leftOut, kept);
        measured = scan.run(running);
    });
    // A stop asked for a while into the scan: how long until the wait has returned
    // and the scan's thread is gone.
    QElapsedTimer sinceStop;
    const Gap stopped = watchWhile([&] {
        StopGuard stop;
        QTimer::singleShot(stopAfterMs, &stop, [&] {
            sinceStop.start();
            stop.stop();
        });
        KeptShareScan scan(source, leftOut, kept);
        scan.run(stop);
    });
    const qint64 stopNs = sinceStop.isValid() ? sinceStop.nsecsElapsed() : -1;
    if (measured.leftOutBytes != baselineBytes || measured.leftOutBytes <= 0) {
        std::fprintf(stderr, "bench_keptscan: the scan counted %lld bytes, the baseline %lld\n",
                     measured.leftOutBytes, baselineBytes);
        return 1;
    }

    std::printf("source_bytes %lld\n", QFileInfo(source).size());
    std::printf("left_out_bytes %lld\n", measured.leftOutBytes);
    std::printf("kept_seconds %.2f\n", measured.seconds);
    std::printf("baseline_ms %.1f\n", baseline.workNs / 1e6);
    std::printf("baseline_longest_gap_ms %.1f\n", baseline.longestNs / 1e6);
    std::printf("scan_ms %.1f\n", scanned.workNs / 1e6);
    std::printf("scan_longest_gap_ms %.1f\n", scanned.longestNs / 1e6);
    std::printf("scan_gap_per_baseline_gap %.4f\n", double(scanned.longestNs) / double(baseline.longestNs));
    std::printf("stop_to_return_ms %.1f\n", stopNs / 1e6);
    std::printf("stopped_longest_gap_ms %.1f\n", stopped.longestNs / 1e6);
    return 0;
}
