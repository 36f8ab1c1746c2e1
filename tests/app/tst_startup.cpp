/*
 * Runs the start-up steps against a real MainWindow: applying the dark style sheet, registering
 * the log's font and warning when ffmpeg cannot be found. The tests share one qApp, so a test that
 * sets its style sheet clears it again. The tool tests run the check under a PATH of their own and
 * look at which message boxes came up.
 */
#include "app/startup.h"
#include "support/modalboxes.h"
#include "support/standintools.h"
#include "ui/mainwindow.h"

#include <QFile>
#include <QFontInfo>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// Global because a Qt message handler is a plain function with no context argument; the test that
// installs it clears the list first.
QStringList traces;
void recordTraces(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        traces << message;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void darkStyleSheetIsApplied();
    void logShowsItsOwnFont();
    void missingStyleSheetKeepsNativeLook();
    void missingToolWarnsOverShownWindow();
    void presentToolShowsNoBox();
};

void TestStartup::darkStyleSheetIsApplied()
{
    // Starts from nothing, so that what is found afterwards can only come from the call under
    // test.
    qApp->setStyleSheet(QString());
    applyDarkStyleSheet(*qApp);
    QVERIFY(qApp->styleSheet().contains(QLatin1String(":/qss_icons/dark/rc/")));
    qApp->setStyleSheet(QString());
}

// Neither Debian nor a stock Windows has the font; only the embedded copy can match.
void TestStartup::logShowsItsOwnFont()
{
    registerLogFont();
    MainWindow window;
    window.show();
    applyDarkStyleSheet(*qApp);
    // QFontInfo describes the font that was really matched, not the one asked for. It is taken
    // before the style sheet is cleared, so it shows the styled log.
    const QFontInfo shown = window.findChild<QTextBrowser *>(QStringLiteral("logBrowser"))->fontInfo();
    qApp->setStyleSheet(QString());

    QCOMPARE(shown.family(), QStringLiteral("Source Code Pro"));
    QVERIFY(shown.italic());
    QVERIFY(shown.fixedPitch());
    QCOMPARE(shown.pointSize(), 9);
}

void TestStartup::missingStyleSheetKeepsNativeLook()
{
    // Unregisters the theme's resources, so that the style sheet cannot be opened.
    Q_CLEANUP_RESOURCE(darktheme);
    traces.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordTraces);
    applyDarkStyleSheet(*qApp);
    // The handler and the theme are put back before the comparisons: a failing QCOMPARE returns at
    // once and would leave the later tests without them.
    qInstallMessageHandler(previous);
    Q_INIT_RESOURCE(darktheme);

    QCOMPARE(qApp->styleSheet(), QString());
    QCOMPARE(traces, QStringList{QStringLiteral("Unable to set stylesheet, file not found\n")});
}

void TestStartup::missingToolWarnsOverShownWindow()
{
    QTemporaryDir emptyPath;
    QVERIFY(emptyPath.isValid());

    MainWindow window;
    window.show();
    applyDarkStyleSheet(*qApp);
    // Must exist before the warning is raised, since a modal box holds up its caller until it is
    // answered.
    ModalBoxAnswerer answerer({QMessageBox::Ok});
    withPath({emptyPath.path()}, [&] { warnIfConversionToolMissing(&window); });
    qApp->setStyleSheet(QString());

    QCOMPARE(answerer.seen.size(), 1);
    const auto box = answerer.seen.first();
    QCOMPARE(box.title, QStringLiteral("ffmpeg Not Found"));
    QCOMPARE(box.text, QStringLiteral(
        "VELMOR needs ffmpeg to convert recordings, and it could not be found on this computer.\n\n"
        "ffmpeg.exe should have been installed alongside VELMOR. Reinstalling should restore it.\n\n"
        "Conversions will fail until it is installed."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent, &window);
    QVERIFY(box.parentVisible);

    // The warning must neither leave the window disabled nor write to the log.
    QVERIFY(window.isEnabled());
    QCOMPARE(window.findChild<QTextBrowser *>(QStringLiteral("logBrowser"))->toPlainText(), QString());
}

void TestStartup::presentToolShowsNoBox()
{
    QTemporaryDir pathDir;
    QVERIFY(pathDir.isValid());
    QVERIFY(!installStandInTool(pathDir.path(), QString()).isEmpty());

    MainWindow window;
    window.show();
    ModalBoxAnswerer answerer;
    withPath({pathDir.path()}, [&] { warnIfConversionToolMissing(&window); });
    // Queued events get their turn before the check, in case a box is opened from one of them.
    QCoreApplication::processEvents();
    QVERIFY(answerer.seen.isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
