#include "runfixture.h"
#include "support/modalboxes.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

using namespace runfixture;

namespace {

// Set by initTestCase from what qInstallMessageHandler returns; the filter below hands on to it
// whatever it does not turn into a failure.
QtMessageHandler previousHandler = nullptr;

// A misspelt automatic slot only warns at run time; make it fail the test.
void failOnConnectionWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only warnings with these two prefixes count as failures; other messages, other warnings
    // included, go on to the previous handler.
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("QObject::connect"))
            || message.startsWith(QLatin1String("QMetaObject::connectSlotsByName")))) {
        // QFAIL also returns from this function, so a message that fails the test is not forwarded
        // as well.
        QFAIL(qPrintable(message));
    }
    previousHandler(type, context, message);
}

// Runs updateLog synchronously: the window lives in the calling thread, so the default connection
// type makes a direct call and the slot has returned when this does.
void log(MainWindow &window, const QString &text)
{
    // The slot is looked up by name at run time. If its name or parameter type changes, this still
    // compiles, and only the false result caught here tells of it.
    QVERIFY(QMetaObject::invokeMethod(&window, "updateLog", Q_ARG(QString, text)));
}

// As a join worker's message reaches the window: queued, handled at the next pass.
void logQueued(MainWindow &window, const QString &text)
{
    // The text is copied into a posted event, so nothing reaches the slot until the caller lets
    // events run.
    QVERIFY(QMetaObject::invokeMethod(&window, "updateLog", Qt::QueuedConnection, Q_ARG(QString, text)));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowShape();
    void windowResizesAndLogTakesTheRoom();
    void initialControls_data();
    void initialControls();
    void drops_data();
    void drops();
    void dragWithoutUrlsIsRefused();
    void fullyAutomaticLogsEachChange();
    void logKeepsTextAndShowsLastLine();
    void backlogGoesInWithOneInsert();
    void lineByLineLoopGoesInInBatches();
    void textBeforeQuestionIsShownWithIt_data();
    void textBeforeQuestionIsShownWithIt();
    void busyNestedCallerStillLetsEventsThrough();
};

void TestMainWindow::initTestCase()
{
    // Must come before the first window is built, because automatic slots are connected while a
    // window sets itself up.
    previousHandler = qInstallMessageHandler(failOnConnectionWarnings);
}

void TestMainWindow::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

void TestMainWindow::windowShape()
{
    MainWindow window;
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("VELMOR 2.1.0"));
    // The normal size, which the screen may make smaller when shown.
    QCOMPARE(window.size(), QSize(420, 640));
    QVERIFY(window.acceptDrops());

    const auto logo = child<QLabel>(window, "label_2");
    QVERIFY(logo->text().contains(QLatin1String("<img src=\":/resources/Quornel Logo - Black.png\"/>")));

    // Whatever height the platform's style gives the bars, none may cover a control,
    // the verdict least of all.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Where the form of fixed size had them, in rows that are as high as the fonts need.
    QCOMPARE(logo->geometry(), QRect(20, 10, 381, 131));
    const QRect field = child<QLineEdit>(window, "lineEdit")->geometry();
    const QRect browse = child<QPushButton>(window, "fileOpenButton")->geometry();
    const QRect convert = child<QPushButton>(window, "startButton")->geometry();
    const QRect automatic = child<QCheckBox>(window, "fullyAutoCheckBox")->geometry();
    const QRect logView = child<QTextBrowser>(window, "logBrowser")->geometry();
    const QRect caption = child<QLabel>(window, "label")->geometry();
    const QRect status = child<QLabel>(window, "transcodingStatusLabel")->geometry();
    QCOMPARE(QRect(field.left(), field.top(), field.width(), 0), QRect(20, 150, 271, 0));
    QCOMPARE(QRect(browse.left(), 0, browse.width(), 0), QRect(300, 0, 99, 0));
    QCOMPARE(QRect(convert.left(), 0, convert.width(), 0), QRect(300, 0, 99, 0));
    // Side by side: centred on the same line, to a pixel that odd heights leave over.
    QVERIFY(qAbs(browse.center().y() - field.center().y()) <= 1);
    QVERIFY(convert.top() > browse.bottom());
    QCOMPARE(automatic.left(), 20);
    QVERIFY(qAbs(automatic.center().y() - convert.center().y()) <= 1);
    // Then the log, as wide as the logo, and the status line below it.
    QCOMPARE(logView.left(), 20);
    QCOMPARE(logView.width(), 381);
    QVERIFY(logView.top() > convert.bottom() && logView.top() > automatic.bottom());
    QVERIFY(caption.top() > logView.bottom());
    QCOMPARE(caption.left(), 20);
    QCOMPARE(status.top(), caption.top());
    QVERIFY(status.left() > caption.right());
    const QWidget *const central = window.centralWidget();
    const QList<QWidget *> controls = central->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(!controls.isEmpty());
    for (const QWidget *control : controls) {
        QVERIFY2(central->rect().contains(control->geometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 lies outside the free %6x%7 between the bars")
                                .arg(control->objectName())
                                .arg(control->x()).arg(control->y()).arg(control->width()).arg(control->height())
                                .arg(central->width()).arg(central->height())));
    }
}

// The window can be made larger and smaller, and maximized, and the log view
// takes whatever room the other controls leave.
void TestMainWindow::windowResizesAndLogTakesTheRoom()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(window.minimumSize().width() < window.maximumSize().width()
                 && window.minimumSize().height() < window.maximumSize().height(),
             "the window has a fixed size");
    const auto view = child<QTextBrowser>(window, "logBrowser");
    const auto status = child<QLabel>(window, "transcodingStatusLabel");

    // At its smallest the log still shows a few lines.
    window.resize(window.minimumSize());
    QTRY_COMPARE(window.size(), window.minimumSize());
    QVERIFY2(view->height() >= 3 * view->fontMetrics().lineSpacing(),
             qPrintable(QStringLiteral("the smallest log is %1 pixels high").arg(view->height())));

    // Once every other control has its height, the log takes all that is added.
    const QSize normal(420, 520);
    window.resize(normal);
    QTRY_COMPARE(window.size(), normal);
    const QSize normalLog = view->size();
    const QSize growth(180, 60);
    window.resize(normal + growth);
    QTRY_COMPARE(view->size(), normalLog + growth);
    QVERIFY(window.centralWidget()->rect().contains(status->geometry()));

    window.showMaximized();
    const QRect available = window.screen()->availableGeometry();
    QTRY_COMPARE(window.frameGeometry(), available);
    QTRY_COMPARE(view->size(), normalLog + window.size() - normal);
    QVERIFY(window.centralWidget()->rect().contains(status->geometry()));
}

// One row per control and property. The value travels as a QVariant so that texts and on/off
// states fit the same column.
void TestMainWindow::initialControls_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("browse") << "fileOpenButton" << QByteArray("text") << QVariant(QStringLiteral("Browse"));
    QTest::newRow("convert") << "startButton" << QByteArray("text") << QVariant(QStringLiteral("Convert!"));
    QTest::newRow("status") << "transcodingStatusLabel" << QByteArray("text") << QVariant(QStringLiteral("Idle"));
    QTest::newRow("caption") << "label" << QByteArray("text") << QVariant(QStringLiteral("Status:"));
    QTest::newRow("folder field empty") << "lineEdit" << QByteArray("text") << QVariant(QString());
    QTest::newRow("folder field cannot be typed into") << "lineEdit" << QByteArray("enabled") << QVariant(false);
    // With its own drops off, the field leaves a drag over it to the window, whose acceptDrops is
    // checked in windowShape.
    QTest::newRow("folder field takes no drops") << "lineEdit" << QByteArray("acceptDrops") << QVariant(false);
    QTest::newRow("switch text") << "fullyAutoCheckBox" << QByteArray("text") << QVariant(QStringLiteral("Fully Automatic"));
    QTest::newRow("switch tip") << "fullyAutoCheckBox" << QByteArray("toolTip") << QVariant(QStringLiteral("Allow overwrite of existing files"));
    QTest::newRow("switch off") << "fullyAutoCheckBox" << QByteArray("checked") << QVariant(false);
    QTest::newRow("log read-only") << "logBrowser" << QByteArray("readOnly") << QVariant(true);
    QTest::newRow("log empty") << "logBrowser" << QByteArray("plainText") << QVariant(QString());
}

void TestMainWindow::initialControls()
{
    QFETCH(QString, objectName);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);

    MainWindow window;
    QWidget *const widget = window.findChild<QWidget *>(objectName);
    QVERIFY(widget);
    // Reads through the meta-object by name, so one test body serves labels, buttons, the check
    // box and the log alike.
    QCOMPARE(widget->property(property.constData()), value);
}

void TestMainWindow::drops_data()
{
    QTest::addColumn<QStringList>("dropped"); // relative to a scratch folder; "url:" marks a remote URL
    QTest::addColumn<QString>("expectedFolder"); // relative to the scratch folder; "-" means unchanged

    QTest::newRow("a file selects its folder") << QStringList{"card/cam0_12.ts"} << "card";
    QTest::newRow("a folder selects itself") << QStringList{"card"} << "card";
    // The items lie in different folders, so the expected "other" shows which one decided; it also
    // shows that a file need not be a recording to select its folder.
    QTest::newRow("several items: the last decides") << QStringList{"card/cam0_12.ts", "other/notes.txt"} << "other";
    QTest::newRow("a remote URL changes nothing") << QStringList{"url:https://example.org/cam0_12.ts"} << "-";
}

void TestMainWindow::drops()
{
    QFETCH(QStringList, dropped);
    QFETCH(QString, expectedFolder);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir root(scratch.path());
    // Both folders and both files are made for every row, so a local item exists on disk whichever
    // row is running.
    for (const QString &folder : {QStringLiteral("card"), QStringLiteral("other")})
        QVERIFY(root.mkpath(folder));
    for (const QString &file : {QStringLiteral("card/cam0_12.ts"), QStringLiteral("other/notes.txt")}) {
        QFile f(root.filePath(file));
        // Opening for writing is enough to create the file; its contents play no part here.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QList<QUrl> urls;
    for (const QString &item : dropped) {
        // mid(4) cuts off the four characters of the "url:" marker and leaves the remote URL
        // itself.
        urls << (item.startsWith(QLatin1String("url:")) ? QUrl(item.mid(4))
                                                       : QUrl::fromLocalFile(root.filePath(item)));
    }
    QMimeData mime;
    mime.setUrls(urls);

    MainWindow window;
    // The events only point to the mime data, so it must outlive them. sendEvent delivers at once,
    // which lets the results be checked without waiting.
    QDragEnterEvent enter(QPoint(10, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // Holds for the remote URL too: the drag is accepted because it carries URLs, and only the
    // drop decides that there is no folder in it.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);

    const auto field = child<QLineEdit>(window, "lineEdit");
    const auto status = child<QLabel>(window, "transcodingStatusLabel");
    // An unusable drop must leave both the field and the status at their starting values; a usable
    // one changes both together.
    if (expectedFolder == QLatin1String("-")) {
        QCOMPARE(field->text(), QString());
        QCOMPARE(status->text(), QStringLiteral("Idle"));
    } else {
        QCOMPARE(field->text(), QDir(root.filePath(expectedFolder)).absolutePath());
        QCOMPARE(status->text(), QStringLiteral("Ready"));
    }
}

void TestMainWindow::dragWithoutUrlsIsRefused()
{
    QMimeData mime;
    // The text looks like a folder path, yet plain text without a URL list must not be enough.
    mime.setText(QStringLiteral("/some/folder"));
    MainWindow window;
    QDragEnterEvent enter(QPoint(10, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts out refused, so the check below fails only if something accepts the drag.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(&window, &enter);
    QVERIFY(!enter.isAccepted());
}

void TestMainWindow::fullyAutomaticLogsEachChange()
{
    const QString on = QStringLiteral("Fully automatic mode enabled - existing files will be overwritten automatically\n");
    const QString off = QStringLiteral("Fully automatic mode disabled - existing files will not be overwritten without user permission\n");

    MainWindow window;
    const auto box = child<QCheckBox>(window, "fullyAutoCheckBox");
    box->click();
    box->click();
    box->click();
    // The box starts unchecked, so three clicks give on, off, on. The comparison retries because
    // text may go into the log with a later batch.
    QTRY_COMPARE(logOf(window), on + off + on);
}

void TestMainWindow::logKeepsTextAndShowsLastLine()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto view = child<QTextBrowser>(window, "logBrowser");
    QScrollBar *const bar = view->verticalScrollBar();

    QString expected;
    for (int i = 0; i < 300; ++i) {
        // Markup and split texts must come out as given: the log is plain text.
        const QString text = (i % 3 == 0) ? QStringLiteral("<b>line %1</b>\n").arg(i)
                                          : QStringLiteral("part %1, ").arg(i);
        log(window, text);
        expected += text;
        // Must hold after every single text, including those still waiting for a batch, so the
        // view may never be left scrolled short of its end.
        QCOMPARE(bar->value(), bar->maximum());
        // The rectangle is in viewport coordinates, so it can be compared with the viewport
        // directly. This catches a last line that is out of sight even when the bar claims to be
        // at its end.
        const QRect lastLine = view->cursorRect(QTextCursor(view->document()->lastBlock()));
        QVERIFY2(view->viewport()->rect().contains(lastLine),
                 qPrintable(QStringLiteral("last line hidden after text %1").arg(i)));
    }
    QTRY_COMPARE(view->toPlainText(), expected);
    // Shows that the text really overflowed the view; without that, value and maximum would both
    // be 0 and the scroll checks would prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestMainWindow::backlogGoesInWithOneInsert()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto view = child<QTextBrowser>(window, "logBrowser");
    QString expected;
    // No events run inside this loop, so the 500 calls pile up in the queue as a backlog.
    for (int i = 0; i < 500; ++i) {
        const QString text = QStringLiteral("Adding cam0_logger_1_%1.ts to output stream\n").arg(i);
        logQueued(window, text);
        expected += text;
    }
    int inserts = 0;
    // Connected after the window is shown, so only the backlog's changes are counted. A change
    // that merely removes text adds nothing to the count.
    connect(view->document(), &QTextDocument::contentsChange, this,
            [&inserts](int, int, int added) { inserts += added > 0 ? 1 : 0; });

    // A single pass must both deliver the backlog and put it in the view, which is why the
    // comparison below does not retry.
    QCoreApplication::processEvents();

    QCOMPARE(view->toPlainText(), expected);
    QCOMPARE(inserts, 1);
    QScrollBar *const bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

// A loop that logs a line per step, each line with an event pass of its own, as
// removing a run's segments does: laying out and painting every line alone cost
// more than the removals. The lines go in a few batches a second, and all of them.
void TestMainWindow::lineByLineLoopGoesInInBatches()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto view = child<QTextBrowser>(window, "logBrowser");
    int inserts = 0;
    connect(view->document(), &QTextDocument::contentsChange, this,
            [&inserts](int, int, int added) { inserts += added > 0 ? 1 : 0; });
    QString expected;
    QElapsedTimer loop;
    loop.start();
    for (int i = 0; i < 400; ++i) {
        const QString text = QStringLiteral("Removing cam0_logger_1_%1.ts\n").arg(i);
        log(window, text);
        expected += text;
    }
    // Taken before the wait below, so that time spent waiting for the last batch does not raise
    // the number of inserts allowed.
    const qint64 elapsedMs = loop.elapsed();

    QTRY_COMPARE(view->toPlainText(), expected);
    // One batch at the loop's start, one per 50 ms of it, and the last one after it.
    QVERIFY2(inserts <= elapsedMs / 50 + 2,
             qPrintable(QStringLiteral("%1 inserts in %2 ms").arg(inserts).arg(elapsedMs)));
    QScrollBar *const bar = view->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
}

void TestMainWindow::textBeforeQuestionIsShownWithIt_data()
{
    // Chooses whether the first text is already in the view when the warning comes, or still
    // queued ahead of it.
    QTest::addColumn<bool>("firstInView");
    QTest::newRow("warning inside a backlog's pass") << false;
    // The warning comes too soon after that batch to go in with a batch of its own.
    QTest::newRow("warning just after a batch") << true;
}

// A warning logged, then a question about it: the warning must be in view while
// the question waits, not only once it is answered.
void TestMainWindow::textBeforeQuestionIsShownWithIt()
{
    QFETCH(bool, firstInView);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto view = child<QTextBrowser>(window, "logBrowser");
    const QString first = QStringLiteral("Adding cam0_logger_1_0.ts to output stream\n");
    const QString warning = QStringLiteral("WARNING: camera 0 run 1 has 1 segment(s) missing.\n");
    if (firstInView) {
        log(window, first);
        // Returns as soon as the first batch is in, so the warning follows close behind it.
        QTRY_COMPARE(view->toPlainText(), first);
    } else {
        logQueued(window, first);
    }
    // Runs from the event loop, so not before the QTRY_COMPARE below lets events through. By then
    // the answerer exists; question() blocks in a nested loop until the box is answered.
    QTimer::singleShot(0, &window, [&] {
        log(window, warning);
        QMessageBox::question(&window, QStringLiteral("Remove Original Segments"), QStringLiteral("Delete?"));
    });
    ModalBoxAnswerer answerer;
    QString shownWhileAsking;
    // Takes a copy of the view while the box is still open. Reading it after the answer could not
    // tell text shown in time from text shown late.
    answerer.beforeAnswer = [&](QMessageBox *) { shownWhileAsking = view->toPlainText(); };

    QTRY_COMPARE(answerer.seen.size(), 1);
    QCOMPARE(shownWhileAsking, first + warning);
}

// A slot that runs inside a backlog's pass and keeps the thread busy between its
// texts, as removing hundreds of segments from a slow card does: the window must
// still handle its events every so often, not only once the slot returns.
void TestMainWindow::busyNestedCallerStillLetsEventsThrough()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTimer ticker;
    int ticks = 0;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(5);
    // -1 means that the busy slot has not finished; the wait at the end relies on it, since a
    // finished slot stores 0 or more.
    int ticksWhileBusy = -1;
    // Posted before the timer below is started, so that the busy slot meets a log that already has
    // text to handle.
    logQueued(window, QStringLiteral("Completed concatenation: cam0_1.ts\n"));
    QTimer::singleShot(0, &window, [&] {
        const int ticksBefore = ticks;
        QElapsedTimer busy;
        busy.start();
        // At about 10 ms a step this logs some 40 lines in its 400 ms.
        for (int i = 0; !busy.hasExpired(400); ++i) {
            // One slow deletion.
            const qint64 until = busy.elapsed() + 10;
            // Spins without handling events, so the ticker can advance only while log() is
            // running.
            while (busy.elapsed() < until) {
            }
            log(window, QStringLiteral("Removing cam0_logger_1_%1.ts\n").arg(i));
        }
        ticksWhileBusy = ticks - ticksBefore;
    });

    QTRY_VERIFY(ticksWhileBusy >= 0);
    // The 5 ms ticker could fire many times in 400 ms, but two ticks suffice: the window has to
    // let events through now and then, not after each line.
    QVERIFY2(ticksWhileBusy >= 2, qPrintable(QString::number(ticksWhileBusy)));
}

// The class is declared in a .cpp file, so its moc output has to be included here for Q_OBJECT to
// link.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
