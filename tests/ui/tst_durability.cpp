// Nothing is deleted or named as done before the data it relies on is on the disk,
// nor before its recording's dates are on the disk with it: a whole run watched from
// outside with strace, and flushes that fail, made so by the fault shim this test is
// started with (LD_PRELOAD).
#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/scratchcard.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <optional>

#include <dlfcn.h>

using namespace runfixture;

namespace {

const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"};

// One traced call that made something durable, or that relied on it.
struct TracedCall
{
    enum Kind { Flush, Rename, Remove, Dated };
    Kind kind;
    QString path;   // the file or folder flushed, renamed, removed or given its times
    QString target; // a rename's new path
    bool succeeded;
    bool dataOnly = false; // a flush of the data alone (fdatasync), which may leave the times behind
};

// The paths strace names in the arguments of a call: descriptors shown with their
// path (-y) and quoted names, a name relative to the descriptor before it, if any.
QStringList tracedPaths(const QString &arguments, const QString &workingFolder)
{
    static const QRegularExpression item(QStringLiteral("(?:\\d+|AT_FDCWD)<([^>]*)>|AT_FDCWD|\"([^\"]*)\""));
    QStringList paths;
    QString folder = workingFolder;
    for (auto match = item.globalMatch(arguments); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.captured(0).startsWith(QLatin1Char('"'))) {
            const QString name = found.captured(2);
            paths << (name.startsWith(QLatin1Char('/')) ? name : folder + QLatin1Char('/') + name);
            folder = workingFolder;
        } else {
            folder = found.captured(1).isEmpty() ? workingFolder : found.captured(1);
            // A flush names its file by descriptor alone.
            if (arguments.indexOf(QLatin1Char('"')) < 0)
                paths << folder;
        }
    }
    return paths;
}

// The calls of a trace written by strace -f -y, in the order in which a flush ended
// and a rename or removal began (a call that another interrupts is split in two lines).
QList<TracedCall> tracedCalls(const QByteArray &trace, const QString &workingFolder)
{
    static const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(\\w+)\\((.*)$"));
    static const QRegularExpression resumed(QStringLiteral("^(\\d+)\\s+<\\.\\.\\. (\\w+) resumed>.*= (-?\\d+)"));
    static const QRegularExpression result(QStringLiteral("\\)\\s+= (-?\\d+)"));
    QList<TracedCall> calls;
    QMap<QString, int> unfinished; // by process: the call waiting for its end
    QMap<QString, QPair<QString, bool>> unfinishedFlushes; // the path, and whether of the data alone
    for (const QByteArray &bytes : trace.split('\n')) {
        const QString text = QString::fromUtf8(bytes);
        const QRegularExpressionMatch end = resumed.match(text);
        if (end.hasMatch()) {
            const QString pid = end.captured(1);
            const bool ok = end.captured(3) == QLatin1String("0");
            if (unfinishedFlushes.contains(pid)) {
                const QPair<QString, bool> flush = unfinishedFlushes.take(pid);
                calls << TracedCall{TracedCall::Flush, flush.first, QString(), ok, flush.second};
            }
            else if (unfinished.contains(pid))
                calls[unfinished.take(pid)].succeeded = ok;
            continue;
        }
        const QRegularExpressionMatch call = line.match(text);
        if (!call.hasMatch())
            continue;
        const QString pid = call.captured(1);
        const QString name = call.captured(2);
        const QString rest = call.captured(3);
        const bool interrupted = rest.endsWith(QLatin1String("<unfinished ...>"));
        const QStringList paths = tracedPaths(rest.left(rest.lastIndexOf(interrupted ? QStringLiteral(" <") : QStringLiteral(")"))),
                                              workingFolder);
        const QRegularExpressionMatch returned = result.match(rest);
        const bool ok = returned.hasMatch() && returned.captured(1) == QLatin1String("0");
        if (paths.isEmpty())
            continue;
        if (name == QLatin1String("fsync") || name == QLatin1String("fdatasync")) {
            const bool dataOnly = name == QLatin1String("fdatasync");
            if (interrupted)
                unfinishedFlushes.insert(pid, {paths.first(), dataOnly});
            else
                calls << TracedCall{TracedCall::Flush, paths.first(), QString(), ok, dataOnly};
        } else if (name == QLatin1String("utimensat")) {
            calls << TracedCall{TracedCall::Dated, paths.first(), QString(), ok || interrupted};
        } else if (name.startsWith(QLatin1String("rename")) && paths.size() == 2) {
            if (interrupted)
                unfinished.insert(pid, calls.size());
            calls << TracedCall{TracedCall::Rename, paths.at(0), paths.at(1), ok};
        } else if (name.startsWith(QLatin1String("unlink"))) {
            if (interrupted)
                unfinished.insert(pid, calls.size());
            calls << TracedCall{TracedCall::Remove, paths.first(), QString(), ok};
        }
    }
    return calls;
}

int indexOf(const QList<TracedCall> &calls, TracedCall::Kind kind, const QString &path, int from, int to)
{
    for (int i = from; i < to && i < calls.size(); ++i) {
        if (calls.at(i).kind == kind && calls.at(i).path == path && calls.at(i).succeeded)
            return i;
    }
    return -1;
}

// What in the calls of a run over folder came before the flush it relies on.
QStringList orderFaults(const QList<TracedCall> &calls, const QString &folder, QStringList *placed)
{
    QStringList faults;
    const QString joined = folder + QStringLiteral("/cam0_12.ts");
    for (int i = 0; i < calls.size(); ++i) {
        const TracedCall &call = calls.at(i);
        if (!call.succeeded || call.kind == TracedCall::Flush || call.kind == TracedCall::Dated)
            continue;
        if (call.kind == TracedCall::Remove && segments.contains(QFileInfo(call.path).fileName())) {
            // The joined file's data, then its name, then the folder holding the name.
            const int named = [&] {
                for (int j = i - 1; j >= 0; --j) {
                    if (calls.at(j).kind == TracedCall::Rename && calls.at(j).target == joined && calls.at(j).succeeded)
                        return j;
                }
                return -1;
            }();
            if (named < 0)
                faults << QStringLiteral("%1 removed before the joined file had its name").arg(call.path);
            else if (indexOf(calls, TracedCall::Flush, joined + QStringLiteral(".partial"), 0, named) < 0)
                faults << QStringLiteral("%1 removed, but the joined data was not flushed before its rename").arg(call.path);
            else if (indexOf(calls, TracedCall::Flush, folder, named + 1, i) < 0)
                faults << QStringLiteral("%1 removed before the folder was flushed after the join's rename").arg(call.path);
        }
        if (call.kind == TracedCall::Rename && call.path == call.target + QStringLiteral(".partial")) {
            *placed << QFileInfo(call.target).fileName();
            int flush = i - 1;
            while (flush >= 0 && !(calls.at(flush).kind == TracedCall::Flush && calls.at(flush).path == call.path
                                   && calls.at(flush).succeeded))
                --flush;
            if (flush < 0)
                faults << QStringLiteral("%1 renamed into place before its data was flushed").arg(call.path);
            else if (indexOf(calls, TracedCall::Dated, call.path, 0, flush) < 0)
                faults << QStringLiteral("%1 renamed into place, but it was not dated before its flush").arg(call.path);
            else if (calls.at(flush).dataOnly)
                faults << QStringLiteral("%1 dated, but only its data was flushed").arg(call.path);
            // Before anything else is removed or renamed.
            int next = i + 1;
            while (next < calls.size() && (calls.at(next).kind == TracedCall::Flush || !calls.at(next).succeeded))
                ++next;
            if (indexOf(calls, TracedCall::Flush, folder, i + 1, next) < 0)
                faults << QStringLiteral("%1 renamed into place, but the folder was not flushed after it").arg(call.target);
        }
    }
    return faults;
}

// Flushes of the named file or folder fail with EIO while it lives.
class FlushFault
{
public:
    explicit FlushFault(const QString &name) { qputenv("FAULTSHIM_FLUSH_FILE", name.toUtf8()); }
    ~FlushFault() { qunsetenv("FAULTSHIM_FLUSH_FILE"); }
};

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

class TestDurability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void flushesComeFirst();
    void failedFlushStopsWhatReliesOnIt_data();
    void failedFlushStopsWhatReliesOnIt();

private:
    // A joined run, an unsplit recording and raw audio.
    void makeCard();

    std::optional<ScratchCard> scratch;
    QString card;
};

void TestDurability::initTestCase()
{
    QVERIFY2(::dlsym(RTLD_DEFAULT, "faultshim_loaded"), "start this test with the fault shim in LD_PRELOAD");
}

void TestDurability::init()
{
    scratch.emplace(QStringLiteral("card"));
    QVERIFY(scratch->isValid());
    card = scratch->card();
}

void TestDurability::cleanup()
{
    scratch.reset();
}

void TestDurability::makeCard()
{
    QStringList pieces;
    for (const QString &segment : segments)
        pieces << card + QLatin1Char('/') + segment;
    QVERIFY(makeSplitRecording(pieces, 3.0));
    QVERIFY(makeTransportStream(card + QStringLiteral("/cam1_5.ts"), 1.0));
    QVERIFY(makeRawAudio(card + QStringLiteral("/audio1.raw"), 1.0));
}

void TestDurability::flushesComeFirst()
{
    makeCard();
    // Traced from a process of its own, without the shim: only the run's own calls count.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral("strace"), {"-f", "-qq", "-o", "/dev/null", "/bin/true"});
    if (!probe.waitForStarted())
        QFAIL("strace is not installed (tools/install-deps.sh installs it)");
    QVERIFY(probe.waitForFinished());
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + QString::fromLocal8Bit(probe.readAllStandardError()).trimmed()));

    const QString tracePath = scratch->path() + QStringLiteral("/trace");
    environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch->path() + QStringLiteral("/data"));
    // In a sanitized build: the leak check stops threads with ptrace, which a traced program cannot.
    const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(scratch->path());
    run.start(QStringLiteral("strace"),
              {"-f", "-y", "-qq", "-s", "4096", "-e", "signal=none", "-e",
               "trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,utimensat", "-o", tracePath,
               QCoreApplication::applicationDirPath() + QStringLiteral("/velmor_runhelper"), card});
    QVERIFY(run.waitForFinished(300000));
    const QString output = QString::fromLocal8Bit(run.readAllStandardOutput());
    QVERIFY2(run.exitCode() == 0, qPrintable(output + QString::fromLocal8Bit(run.readAllStandardError())));
    QVERIFY2(output.endsWith(QStringLiteral("verdict: Successful!\n")), qPrintable(output));
    for (const QString &segment : segments)
        QVERIFY2(output.contains(QStringLiteral("Removing ") + segment + QLatin1Char('\n')), qPrintable(output));

    const QString folder = QFileInfo(card).canonicalFilePath();
    const QList<TracedCall> calls = tracedCalls(readFile(tracePath), QFileInfo(scratch->path()).canonicalFilePath());
    QStringList placed;
    const QStringList faults = orderFaults(calls, folder, &placed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    placed.sort();
    QCOMPARE(placed, QStringList({"audio1.wav", "cam0_12.mp4", "cam0_12.ts", "cam1_5.mp4"}));
    int removed = 0;
    for (const TracedCall &call : calls)
        removed += call.kind == TracedCall::Remove && call.succeeded && segments.contains(QFileInfo(call.path).fileName());
    QCOMPARE(removed, segments.size());
}

void TestDurability::failedFlushStopsWhatReliesOnIt_data()
{
    QTest::addColumn<QString>("failing");         // the name whose flushes fail
    QTest::addColumn<QStringList>("failures");    // log lines, {card} for the folder
    QTest::addColumn<QStringList>("left");        // the card afterwards, besides the sources

    const QString reason = QStringLiteral(": Input/output error\n");
    QTest::newRow("the joined file")
        << "cam0_12.ts.partial"
        << QStringList{"Failed to concatenate {card}/cam0_12.ts - could not flush {card}/cam0_12.ts.partial" + reason}
        << (QStringList{"audio1.wav", "cam1_5.mp4"} + segments);
    QTest::newRow("an mp4")
        << "cam1_5.mp4.partial"
        << QStringList{"Failed to convert cam1_5.ts - could not flush {card}/cam1_5.mp4.partial" + reason}
        << QStringList{"audio1.wav", "cam0_12.mp4", "cam0_12.ts"};
    QTest::newRow("a wav")
        << "audio1.wav.partial"
        << QStringList{"Failed to convert audio1.raw - could not flush {card}/audio1.wav.partial" + reason}
        << QStringList{"cam0_12.mp4", "cam0_12.ts", "cam1_5.mp4"};
    // Each file is complete under its name, which may not outlast a power cut; the
    // segments stay, and the joined file is not converted.
    QTest::newRow("the folder")
        << "card"
        << QStringList{"Failed to concatenate {card}/cam0_12.ts - could not flush the folder entry of {card}/cam0_12.ts" + reason,
                       "Failed to convert cam1_5.ts - could not flush the folder entry of {card}/cam1_5.mp4" + reason,
                       "Failed to convert audio1.raw - could not flush the folder entry of {card}/audio1.wav" + reason}
        << (QStringList{"audio1.wav", "cam0_12.ts", "cam1_5.mp4"} + segments);
}

void TestDurability::failedFlushStopsWhatReliesOnIt()
{
    QFETCH(QString, failing);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, left);

    makeCard();
    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    {
        const FlushFault fault(failing);
        RUN_FOLDER(window, card);
    }

    const QString log = logOf(window);
    for (QString failure : failures) {
        failure.replace(QStringLiteral("{card}"), card);
        QVERIFY2(log.contains(failure), qPrintable(log));
    }
    QCOMPARE(statusOf(window), QString::number(failures.size()) + QStringLiteral(" Failures!"));
    left << "audio1.raw" << "cam1_5.ts";
    left.sort();
    QCOMPARE(entriesOf(card), left);
}

QTEST_MAIN(TestDurability)
#include "tst_durability.moc"
