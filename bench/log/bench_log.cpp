// How the window's log scales: the cost of one text at 1 000 and at 20 000
// lines, and the whole run against appending the same texts to a bare
// QTextBrowser in the same process. Then a join's backlog: 4 000 texts queued
// from a worker thread, timed until the last is in view, against the same texts
// appended one by one (insert, scroll, handle events) as the log did before it
// batched them. Run with QT_QPA_PLATFORM=offscreen.
#include "ui/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaMethod>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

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

// A bare browser of the log's size and font: the floor to measure the log against.
void dressLikeTheLog(QTextBrowser &bare)
{
    const MainWindow shape;
    const auto *const log = shape.findChild<QTextBrowser *>(QStringLiteral("logBrowser"));
    bare.resize(log->size());
    bare.setFont(log->font());
    bare.show();
}

// The floor: the same texts appended to a bare browser of the log's size and font.
Run measureBareBrowser(const QStringList &texts)
{
    QTextBrowser bare;
    dressLikeTheLog(bare);
    return measure(texts, [&](const QString &text) {
        bare.moveCursor(QTextCursor::End);
        bare.insertPlainText(text);
        bare.verticalScrollBar()->setValue(bare.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }, &bare);
}

constexpr int queuedCount = 4000;

// Sends its texts one after another, as a join worker sends its messages.
class TextWorker : public QThread
{
    Q_OBJECT

public:
    explicit TextWorker(const QStringList &texts)
        : texts(texts)
    {
    }

signals:
    void sent(QString text);

protected:
    void run() override
    {
        for (const QString &text : texts)
            emit sent(text);
    }

private:
    const QStringList texts;
};

// The log as it was: every text inserted and scrolled to on its own, events
// handled by the outermost call only.
class OneByOneLog : public QObject
{
    Q_OBJECT

public:
    explicit OneByOneLog(QTextBrowser *view)
        : view(view)
    {
    }

public slots:
    void append(QString text)
    {
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        QScrollBar *const bar = view->verticalScrollBar();
        bar->setSliderPosition(bar->maximum());
        if (handling)
            return;
        const QScopedValueRollback<bool> nested(handling, true);
        QCoreApplication::processEvents();
    }

private:
    QTextBrowser *const view;
    bool handling = false;
};

struct Arrival
{
    double firstMs = -1; // from the worker's start until its first text is in the view
    double lastMs = -1;  // ... until its last one is
    bool lastInView = false;
};

// Sends the texts from a worker to `slot` of `receiver` and waits until `view` holds them all.
Arrival measureQueued(const QStringList &texts, QObject *receiver, const char *slot, QTextBrowser *view)
{
    QTextDocument *const document = view->document();
    const int startCount = document->characterCount();
    int fullCount = startCount;
    for (const QString &text : texts)
        fullCount += text.size();

    Arrival arrival;
    QEventLoop loop;
    QElapsedTimer clock;
    TextWorker worker(texts);
    QObject::connect(&worker, SIGNAL(sent(QString)), receiver, slot, Qt::QueuedConnection);
    const QMetaObject::Connection watch = QObject::connect(document, &QTextDocument::contentsChanged, [&] {
        const int count = document->characterCount();
        if (arrival.firstMs < 0 && count > startCount)
            arrival.firstMs = clock.nsecsElapsed() / 1e6;
        if (arrival.lastMs < 0 && count >= fullCount) {
            arrival.lastMs = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    clock.start();
    worker.start();
    loop.exec();
    worker.wait();
    QObject::disconnect(watch);
    QCoreApplication::processEvents();
    const QScrollBar *bar = view->verticalScrollBar();
    arrival.lastInView = bar->value() == bar->maximum();
    return arrival;
}

Arrival queuedToWindow(const QStringList &texts)
{
    MainWindow window;
    window.show();
    return measureQueued(texts, &window, SLOT(updateLog(QString)),
                         window.findChild<QTextBrowser *>(QStringLiteral("logBrowser")));
}

Arrival queuedOneByOne(const QStringList &texts)
{
    QTextBrowser bare;
    dressLikeTheLog(bare);
    OneByOneLog oneByOne(&bare);
    return measureQueued(texts, &oneByOne, SLOT(append(QString)), &bare);
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Alternating rounds of both; true when the last text was in view after every one.
bool reportQueued(const QStringList &texts)
{
    std::vector<double> windowFirst, windowSpan, oneFirst, oneSpan, ratios;
    bool inView = true;
    for (int round = 0; round < 5; ++round) {
        Arrival window;
        Arrival one;
        if (round % 2 == 0) {
            window = queuedToWindow(texts);
            one = queuedOneByOne(texts);
        } else {
            one = queuedOneByOne(texts);
            window = queuedToWindow(texts);
        }
        windowFirst.push_back(window.firstMs);
        windowSpan.push_back(window.lastMs - window.firstMs);
        oneFirst.push_back(one.firstMs);
        oneSpan.push_back(one.lastMs - one.firstMs);
        ratios.push_back((window.lastMs - window.firstMs) / (one.lastMs - one.firstMs));
        inView = inView && window.lastInView && one.lastInView;
    }
    std::printf("queued from a worker: %d texts, 5 rounds, medians\n", texts.size());
    std::printf("  window (batched): first in view %.2f ms after the worker's start, first to last %.2f ms\n",
                median(windowFirst), median(windowSpan));
    std::printf("  one by one:       first in view %.2f ms after the worker's start, first to last %.2f ms\n",
                median(oneFirst), median(oneSpan));
    std::printf("  first to last, median of round ratios window/one by one: %.3f\n", median(ratios));
    std::printf("  last text in view at the end of every run: %s\n", inView ? "yes" : "NO");
    return inView;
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
    const bool queuedInView = reportQueued(texts.mid(0, queuedCount));
    const bool met = growth <= 2.0 && totalRatio <= 2.0 && hiddenEnds == 0 && queuedInView;
    std::printf("%s\n", met ? "goals met" : "goals MISSED");
    return met ? 0 : 1;
}

#include "bench_log.moc"
