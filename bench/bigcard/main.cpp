// bench_bigcard FOLDER: one whole run of the real window over FOLDER with "Fully
// Automatic" ticked, driven through its widgets as a user would. Prints, on one line
// each: the time from the click on "Convert!" to the verdict, split where the log
// announces the video stage (joining, then converting; taken from the program's
// trace, since the log's view shows a line up to a batch later), the verdict, the longest
// time the window's event loop went without serving a 5 ms timer (with the log's last
// line before and after it, to tell where it happened), and the deepest stack the
// timer saw, since every log line may serve events nested inside the one before.
// Run with QT_QPA_PLATFORM=offscreen. Exit code 0 only for "Successful!".
#include "loopwatch.h"

#include "app/timezone.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int tickMs = 5;

// Set while the run is watched; only the window's thread traces the video stage.
const LoopWatch *stageClock = nullptr;
qint64 videoStageNs = -1;
QtMessageHandler passTrace = nullptr;

// The video stage begins with this trace, just before its first log line.
void watchTrace(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("MainWindow::convertVideoFiles()")) && stageClock && videoStageNs < 0)
        videoStageNs = stageClock->elapsedNs();
    passTrace(type, context, message);
}

template<typename T>
T *child(QWidget &window, const char *name)
{
    T *const found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

int main(int argc, char *argv[])
{
    const int stackBase = 0;
    settleTimeZone();
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: bench_bigcard FOLDER\n");
        return 2;
    }

    MainWindow window;
    window.show();
    auto *const startButton = child<QPushButton>(window, "startButton");
    auto *const status = child<QLabel>(window, "transcodingStatusLabel");
    auto *const log = child<QTextBrowser>(window, "logBrowser");
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    child<QLineEdit>(window, "lineEdit")->setText(arguments.at(1));

    LoopWatch watch(log, reinterpret_cast<std::uintptr_t>(&stackBase));
    qint64 runNs = -1;
    stageClock = &watch;
    passTrace = qInstallMessageHandler(watchTrace);
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &window, [&] {
        watch.tick();
        // The run is over when the controls unlock.
        if (runNs < 0 && startButton->isEnabled()) {
            runNs = watch.elapsedNs();
            ticker.stop();
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(0, &window, [&] {
        ticker.start(tickMs);
        watch.start();
        startButton->click();
    });
    application.exec();
    stageClock = nullptr;

    const QString verdict = status->text();
    std::printf("run_ms %.1f\n", runNs / 1e6);
    std::printf("join_stage_ms %.1f\n", videoStageNs / 1e6);
    std::printf("later_stages_ms %.1f\n", (runNs - videoStageNs) / 1e6);
    std::printf("verdict %s\n", qPrintable(verdict));
    std::printf("longest_gap_ms %.1f\n", watch.longestGapNs() / 1e6);
    std::printf("longest_gap_ended_at_ms %.1f\n", watch.longestGapEndNs() / 1e6);
    std::printf("longest_gap_line_before %s\n", qPrintable(watch.lineBeforeLongestGap()));
    std::printf("longest_gap_line_after %s\n", qPrintable(watch.lineAfterLongestGap()));
    std::printf("deepest_stack_kib %.0f\n", watch.deepestStackBytes() / 1024.0);
    return verdict == QLatin1String("Successful!") ? 0 : 1;
}
