// How the window's log scales: the cost of one text at 1 000 and at 20 000
// lines, and the whole run against appending the same texts to a bare
// QTextBrowser in the same process. Run with QT_QPA_PLATFORM=offscreen.
#include "ui/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int textCount = 20000;

QStringList makeTexts()
{
    QStringList texts;
    texts.reserve(textCount);
    for (int i = 0; i < textCount; ++i)
        texts << QStringLiteral("Adding cam1_logger_0042_%1.ts to output stream ...\n").arg(i, 6, 10, QLatin1Char('0'));
    return texts;
}

struct Run
{
    std::vector<qint64> callNs;
    qint64 totalNs = 0;
    int hiddenEnds = 0;
};

Run measure(const QStringList &texts, const std::function<void(const QString &)> &append, QTextBrowser *view)
{
    Run run;
    run.callNs.reserve(texts.size());
    QElapsedTimer total;
    total.start();
    for (const QString &text : texts) {
        QElapsedTimer call;
        call.start();
        append(text);
        run.callNs.push_back(call.nsecsElapsed());
        const QScrollBar *bar = view->verticalScrollBar();
        if (bar->value() != bar->maximum())
            ++run.hiddenEnds;
    }
    run.totalNs = total.nsecsElapsed();
    return run;
}

double medianMs(std::vector<qint64> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2] / 1e6;
}

// Median cost of one call around line `around` (a window of 200 calls).
double callMsAround(const Run &run, int around)
{
    const auto first = run.callNs.begin() + std::max(0, around - 200);
    return medianMs(std::vector<qint64>(first, run.callNs.begin() + around));
}

Run measureWindow(const QStringList &texts)
{
    MainWindow window;
    window.show();
    auto *const log = window.findChild<QTextBrowser *>(QStringLiteral("logBrowser"));
    const QMetaObject *meta = window.metaObject();
    const QMetaMethod updateLog = meta->method(meta->indexOfSlot("updateLog(QString)"));
    return measure(texts, [&](const QString &text) {
        updateLog.invoke(&window, Qt::DirectConnection, Q_ARG(QString, text));
    }, log);
}

// The floor: the same texts appended to a bare browser of the log's size and font.
Run measureBareBrowser(const QStringList &texts)
{
    MainWindow shape;
    const auto *const log = shape.findChild<QTextBrowser *>(QStringLiteral("logBrowser"));
    QTextBrowser bare;
    bare.resize(log->size());
    bare.setFont(log->font());
    bare.show();
    return measure(texts, [&](const QString &text) {
        bare.moveCursor(QTextCursor::End);
        bare.insertPlainText(text);
        bare.verticalScrollBar()->setValue(bare.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }, &bare);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList texts = makeTexts();

    // Warm up, then take both in both orders so neither gains from going second.
    measureBareBrowser(texts.mid(0, 2000));
    const Run windowFirst = measureWindow(texts);
    const Run bareSecond = measureBareBrowser(texts);
    const Run bareFirst = measureBareBrowser(texts);
    const Run windowSecond = measureWindow(texts);

    const double at1k = (callMsAround(windowFirst, 1000) + callMsAround(windowSecond, 1000)) / 2;
    const double at20k = (callMsAround(windowFirst, textCount) + callMsAround(windowSecond, textCount)) / 2;
    const double growth = at20k / at1k;
    const double windowSeconds = (windowFirst.totalNs + windowSecond.totalNs) / 2e9;
    const double bareSeconds = (bareFirst.totalNs + bareSecond.totalNs) / 2e9;
    const double totalRatio = windowSeconds / bareSeconds;
    const int hiddenEnds = windowFirst.hiddenEnds + windowSecond.hiddenEnds;

    std::printf("texts: %d of about 60 characters, two runs of each\n", textCount);
    std::printf("updateLog, one call near 1000 lines:  %.3f ms (median)\n", at1k);
    std::printf("updateLog, one call near 20000 lines: %.3f ms (median)\n", at20k);
    std::printf("growth 20000/1000: %.2fx (goal <= 2)\n", growth);
    std::printf("total: window %.2f s, bare browser %.2f s, ratio %.2fx (goal <= 2)\n",
                windowSeconds, bareSeconds, totalRatio);
    std::printf("calls after which the last line was not in view: %d (goal 0)\n", hiddenEnds);
    const bool met = growth <= 2.0 && totalRatio <= 2.0 && hiddenEnds == 0;
    std::printf("%s\n", met ? "goals met" : "goals MISSED");
    return met ? 0 : 1;
}
