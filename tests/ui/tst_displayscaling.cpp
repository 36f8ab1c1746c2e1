#include "app/startup.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

namespace {

// Set by the parent for the child that shows the window at one display scale.
const char expectedRatioVariable[] = "VELMOR_TEST_PIXEL_RATIO";
// The free area, in the window's own pixels, of the screen the child stands in for.
const char emulatedScreenVariable[] = "VELMOR_TEST_SCREEN_AREA";

// Whether the control shows its whole text: as wide as the style needs to draw
// it with the control's own paddings, and a line high. A text that does not fit
// is cut off at the control's edge ("Fully Automat", "Statu").
QString cutOffText(const QWidget *control)
{
    int neededWidth = -1; // none: the control shows no text
    if (const auto label = qobject_cast<const QLabel *>(control)) {
        // The logo is a picture in an HTML document: pictures do not grow with the fonts.
        if (!Qt::mightBeRichText(label->text()))
            neededWidth = label->sizeHint().width();
    } else if (const auto button = qobject_cast<const QAbstractButton *>(control)) {
        neededWidth = button->sizeHint().width();
    } else if (qobject_cast<const QLineEdit *>(control)) {
        neededWidth = 0; // its text scrolls sideways
    }
    if (neededWidth < 0)
        return QString();
    const int neededHeight = control->fontMetrics().height();
    if (neededWidth <= control->width() && neededHeight <= control->height())
        return QString();
    return QStringLiteral("cuts off its text, which needs %1x%2").arg(neededWidth).arg(neededHeight);
}

// Runs formAtThisDisplay in a child with that display: Qt reads it only once.
void showAtDisplay(const QByteArray &dpi, const QByteArray &scaleFactor, const QByteArray &pixelRatio,
                   const QByteArray &screenArea = QByteArray())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_FONT_DPI"), QString::fromLatin1(dpi));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scaleFactor));
    environment.insert(QString::fromLatin1(expectedRatioVariable), QString::fromLatin1(pixelRatio));
    if (!screenArea.isEmpty())
        environment.insert(QString::fromLatin1(emulatedScreenVariable), QString::fromLatin1(screenArea));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("formAtThisDisplay")});
    QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("PASS   : TestDisplayScaling::formAtThisDisplay()")), qPrintable(output));
}

} // namespace

// The window at the display scales users have: 100, 125, 150 and 200 % as Windows
// sets them (the screen's DPI, here through QT_FONT_DPI), and Qt's own scale factor
// as set on Linux. Qt reads both once, before the application exists, so each row
// is this program again with that display, running formAtThisDisplay.
class TestDisplayScaling : public QObject
{
    Q_OBJECT

private slots:
    void formScalesWithDisplay_data();
    void formScalesWithDisplay();
    void windowFitsScreen_data();
    void windowFitsScreen();
    void formAtThisDisplay();
};

void TestDisplayScaling::formScalesWithDisplay_data()
{
    QTest::addColumn<QByteArray>("dpi");
    QTest::addColumn<QByteArray>("scaleFactor");
    QTest::addColumn<QByteArray>("pixelRatio");

    QTest::newRow("100 %") << QByteArray("96") << QByteArray("1") << QByteArray("1");
    QTest::newRow("125 %") << QByteArray("120") << QByteArray("1") << QByteArray("1.25");
    QTest::newRow("150 %") << QByteArray("144") << QByteArray("1") << QByteArray("1.5");
    QTest::newRow("200 %") << QByteArray("192") << QByteArray("1") << QByteArray("2");
    QTest::newRow("scale factor 1.25") << QByteArray("96") << QByteArray("1.25") << QByteArray("1.25");
    QTest::newRow("scale factor 1.5") << QByteArray("96") << QByteArray("1.5") << QByteArray("1.5");
    QTest::newRow("scale factor 2") << QByteArray("96") << QByteArray("2") << QByteArray("2");
    QTest::newRow("150 % and scale factor 2") << QByteArray("144") << QByteArray("2") << QByteArray("3");
}

void TestDisplayScaling::formScalesWithDisplay()
{
    QFETCH(QByteArray, dpi);
    QFETCH(QByteArray, scaleFactor);
    QFETCH(QByteArray, pixelRatio);

    showAtDisplay(dpi, scaleFactor, pixelRatio);
}

// The screens of users' laptops and desktops at each scale. Scaled, a screen has
// fewer of the window's own pixels: 1366x768 at 200 % holds 683x384 of them. The
// offscreen screen (800x600) is scaled here until it is as high as such a screen.
void TestDisplayScaling::windowFitsScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("percent");

    for (const QSize &screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        for (const int percent : {100, 125, 150, 200}) {
            QTest::addRow("%dx%d at %d %%", screen.width(), screen.height(), percent) << screen << percent;
        }
    }
}

void TestDisplayScaling::windowFitsScreen()
{
    QFETCH(QSize, screen);
    QFETCH(int, percent);

    const int offscreenHeight = 600;
    const qreal area = screen.height() * 100.0 / percent;
    const QByteArray factor = QByteArray::number(offscreenHeight / area, 'g', 10);
    showAtDisplay("96", factor, factor, QByteArray::number(qRound(area)));
}

void TestDisplayScaling::formAtThisDisplay()
{
    const QByteArray expected = qgetenv(expectedRatioVariable);
    if (expected.isEmpty())
        QSKIP("shown by formScalesWithDisplay and windowFitsScreen at each display");
    const qreal ratio = expected.toDouble();

    // The look users see: the dark theme's paddings count as much as the fonts.
    applyDarkStyleSheet(*qApp);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QWidget *const central = window.centralWidget();
    const QList<QWidget *> controls = central->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(controls.size() >= 7);
    QStringList faults;
    for (const QWidget *control : controls) {
        const QString where = QStringLiteral("%1 at %2,%3 %4x%5")
                                  .arg(control->objectName())
                                  .arg(control->x()).arg(control->y()).arg(control->width()).arg(control->height());
        // No bar may cover a control, whatever height the bars take at this scale.
        if (!central->rect().contains(control->geometry())) {
            faults << where + QStringLiteral(" lies outside the free %1x%2 between the bars")
                                  .arg(central->width()).arg(central->height());
        }
        const QString cutOff = cutOffText(control);
        if (!cutOff.isEmpty())
            faults << where + QLatin1Char(' ') + cutOff;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));

    // The window takes its normal size where the screen's free area has room for it,
    // else as much of the area as it can; on a screen lower than the form can be,
    // it is as small as it can be, with its top (and title bar) on the screen.
    const QRect available = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QSize frameExtra = frame.size() - window.size();
    const QSize smallest = window.minimumSize();
    const QString where = QStringLiteral("frame %1,%2 %3x%4 on a free area of %5x%6")
                              .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                              .arg(available.width()).arg(available.height());
    const QByteArray emulated = qgetenv(emulatedScreenVariable);
    if (!emulated.isEmpty())
        QVERIFY2(qAbs(available.height() - emulated.toInt()) <= 1, qPrintable(where));
    if (available.width() >= smallest.width() + frameExtra.width()
        && available.height() >= smallest.height() + frameExtra.height()) {
        QVERIFY2(available.contains(frame), qPrintable(where));
        // Within a pixel: at a fractional scale, Qt rounds the system's whole pixels back.
        const QSize room = QSize(420, 640).boundedTo(available.size() - frameExtra);
        QVERIFY2(qAbs(window.width() - room.width()) <= 1 && qAbs(window.height() - room.height()) <= 1,
                 qPrintable(where + QStringLiteral(", not %1x%2").arg(room.width()).arg(room.height())));
    } else {
        QVERIFY2(emulated.isEmpty(), qPrintable(where + QStringLiteral(": the form cannot be that small")));
        QCOMPARE(window.size(), smallest);
        QVERIFY2(frame.top() == available.top(), qPrintable(where));
    }

    // The form grows as a whole, by the display's own step.
    QVERIFY2(qAbs(window.devicePixelRatioF() - ratio) < 0.0001, qPrintable(QString::number(window.devicePixelRatioF())));
    QCOMPARE(window.grab().size(), QSize(qRound(window.width() * ratio), qRound(window.height() * ratio)));

    // Fonts grow with it, not beyond it: 9 points on the form's 96-dpi grid.
    const auto log = window.findChild<QTextBrowser *>(QStringLiteral("logBrowser"));
    QVERIFY(log);
    QCOMPARE(QFontInfo(log->font()).pixelSize(), 12);
}

// Not QTEST_MAIN: it pins fonts to 96 dpi, which would hide the very fault looked for.
int main(int argc, char *argv[])
{
    followDisplayScaling();
    QApplication application(argc, argv);
    // The offscreen platform knows no desktop font and falls back to 12 points;
    // Windows gives its controls 9 points, so that is what the form is measured with.
    QFont controls = QApplication::font();
    controls.setPointSize(9);
    QApplication::setFont(controls);
    registerLogFont();
    TestDisplayScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_displayscaling.moc"
