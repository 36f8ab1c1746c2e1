/*
 * Checks where a window frame must end up on a screen: a frame that fits stays put, one that hangs
 * over an edge is moved, and one too large is shrunk and centred, though not below its smallest
 * size. The data slot fills a table and the test slot runs once for each row, comparing rectangles
 * only, so no window or display is needed.
 */
#include "ui/screenfit.h"

#include <QTest>

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void fittedFrame_data();
    void fittedFrame();
};

void TestScreenFit::fittedFrame_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("minimumFrame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");

    // A 1366x768 screen with its taskbar at the bottom, at 100 %, 125 % and 200 %.
    const QRect at100(0, 0, 1366, 728);
    const QRect at125(0, 0, 1093, 582);
    const QRect at200(0, 0, 683, 364);
    const QSize minimum(436, 380);

    QTest::newRow("fits: stays where the system put it")
        << QRect(473, 25, 436, 679) << minimum << at100 << QRect(473, 25, 436, 679);
    QTest::newRow("hangs over the bottom: moved up, as large")
        << QRect(100, 100, 436, 679) << minimum << at100 << QRect(100, 49, 436, 679);
    QTest::newRow("hangs over the left: moved right")
        << QRect(-50, 0, 436, 679) << minimum << at100 << QRect(0, 0, 436, 679);
    // Centring gives (1093 - 436) / 2 = 328.5, and the row expects 329: the odd pixel goes to the
    // left of the frame.
    QTest::newRow("taller than the area: as tall as it, centred")
        << QRect(0, 0, 436, 679) << minimum << at125 << QRect(329, 0, 436, 582);
    QTest::newRow("taller and placed off the area: into it, centred")
        << QRect(900, 300, 436, 679) << minimum << at125 << QRect(329, 0, 436, 582);
    // Needs a minimum height below the area's 364, or the frame would stop at the shared 380
    // instead of shrinking to the area.
    QTest::newRow("larger than the area in both ways")
        << QRect(0, 0, 1200, 700) << QSize(436, 340) << at200 << QRect(0, 0, 683, 364);
    // Its title bar stays on the screen, so it can still be moved and closed.
    QTest::newRow("area lower than the smallest frame: smallest, from the area's top")
        << QRect(100, 50, 436, 679) << QSize(436, 400) << at200 << QRect(124, 0, 436, 400);
    QTest::newRow("area of a second screen with the taskbar on top")
        << QRect(1920, 0, 436, 679) << minimum << QRect(1920, 40, 1280, 600) << QRect(2342, 40, 436, 600);
    QTest::newRow("second screen's area lower than the smallest frame")
        << QRect(1920, 0, 436, 679) << QSize(436, 700) << QRect(1920, 40, 1280, 600) << QRect(2342, 40, 436, 700);
}

void TestScreenFit::fittedFrame()
{
    QFETCH(QRect, frame);
    QFETCH(QSize, minimumFrame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);

    // The leading :: is needed: inside the class the plain name means this slot, which takes no
    // arguments.
    QCOMPARE(::fittedFrame(frame, minimumFrame, available), fitted);
}

QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
