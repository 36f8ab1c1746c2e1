/*
 * Checks the pictures and the style sheet built into the program as Qt resources, whose paths
 * start with a colon. The _data slots fill tables that QtTest feeds row by row to the slot they
 * are named after, which loads the picture and compares its size. The two style sheet tests share
 * readStyleSheet(), and the second follows every url() it finds in the text to a resource that
 * must exist.
 */
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTextCodec>

namespace {

const QString styleSheetPath = QStringLiteral(":qdarkstyle/theme/style.qss");
const QString themeImageFolder = QStringLiteral(":/qss_icons/dark/rc/");

// Gives an empty string when the file cannot be opened or holds bytes that are not UTF-8, so
// callers need to test only for emptiness.
QString readStyleSheet()
{
    QFile file(styleSheetPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 ? text : QString();
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void appPicture_data();
    void appPicture();
    void styleSheetIsUtf8Text();
    void styleSheetUrlsResolveInsideResources();
    void themeImage_data();
    void themeImage();
};

void TestResources::appPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    QTest::newRow("icon") << QStringLiteral(":/resources/icon/velmor-256.png") << QSize(256, 256);
    QTest::newRow("logo") << QStringLiteral(":/resources/Quornel Logo - Black.png") << QSize(381, 130);
    // Found by its name beside the logo's when the display is scaled beyond 100 %.
    QTest::newRow("logo for scaled displays") << QStringLiteral(":/resources/Quornel Logo - Black@2x.png") << QSize(762, 260);
}

void TestResources::appPicture()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // Both stand on the dark window background and must not bring a box of their own.
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void TestResources::styleSheetIsUtf8Text()
{
    QVERIFY(QFile::exists(styleSheetPath));
    const QString text = readStyleSheet();
    QVERIFY2(!text.isEmpty(), "style sheet missing, empty or not UTF-8");
    QVERIFY(text.contains(QLatin1String("QWidget")));
}

void TestResources::styleSheetUrlsResolveInsideResources()
{
    const QString text = readStyleSheet();
    QVERIFY(!text.isEmpty());

    // Captures the target without its quotes. In an unquoted url( a.png ) the capture is "a.png "
    // with the space before the bracket, which trimmed() takes off.
    static const QRegularExpression url(QStringLiteral(R"re(url\(\s*["']?([^"')]+)["']?\s*\))re"));
    QStringList targets;
    for (auto it = url.globalMatch(text); it.hasNext();)
        targets << it.next().captured(1).trimmed();
    // With no match at all the loop below would check nothing and the test would pass.
    QVERIFY(!targets.isEmpty());

    for (const QString &target : qAsConst(targets)) {
        // Without the colon the path would be looked up on disk, where QFile::exists() could
        // succeed on one computer and not on another.
        QVERIFY2(target.startsWith(QLatin1Char(':')), qPrintable(target));
        QVERIFY2(QFile::exists(target), qPrintable(target));
    }
}

void TestResources::themeImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");

    static const char *const elements[] = {
        "arrow_down", "arrow_left", "arrow_right", "arrow_up",
        "base_icon", "branch_closed", "branch_end", "branch_line", "branch_more", "branch_open",
        "checkbox_checked", "checkbox_indeterminate", "checkbox_unchecked",
        "line_horizontal", "line_vertical", "radio_checked", "radio_unchecked",
        "toolbar_move_horizontal", "toolbar_move_vertical",
        "toolbar_separator_horizontal", "toolbar_separator_vertical",
        "transparent", "window_close", "window_grip", "window_minimize", "window_undock",
    };
    static const char *const states[] = { "", "_disabled", "_focus", "_pressed" };

    for (const char *element : elements) {
        for (const char *state : states) {
            const QString stem = QLatin1String(element) + QLatin1String(state);
            const QString normal = stem + QLatin1String(".png");
            const QString doubled = stem + QLatin1String("@2x.png");
            QTest::newRow(qPrintable(normal)) << normal << QSize(32, 32);
            QTest::newRow(qPrintable(doubled)) << doubled << QSize(64, 64);
        }
    }
}

void TestResources::themeImage()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    const QImage image(themeImageFolder + name);
    QVERIFY2(!image.isNull(), "missing or not an image");
    QCOMPARE(image.size(), size);
}

// QImage decodes without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
