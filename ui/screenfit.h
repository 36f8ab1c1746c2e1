#pragma once

#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Where a window's frame goes on a screen whose free area (without the taskbar)
// is available: where it is, when it fits there; moved inside, when it only hangs
// over an edge; else as large as fits, never smaller than minimumFrame, and centred.
// A frame that cannot fit at all keeps its top left corner, and so its title bar, on the screen.
QRect fittedFrame(const QRect &frame, const QSize &minimumFrame, const QRect &available);

// Keeps a window on its screen's free area: when it is first shown, and when that
// area changes (another resolution or scaling, a taskbar moved). A window the user
// takes to another screen is theirs to place; a maximized or full-screen window is
// the system's.
class ScreenFit : public QObject
{
    Q_OBJECT

public:
    explicit ScreenFit(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void followScreen(QScreen *screen);
    void fit();

private:
    QWidget *const window;
    QMetaObject::Connection areaChanged;
    bool shownOnce = false;
};
