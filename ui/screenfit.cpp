/*
 * Corrects a window's geometry once at its first show and again whenever its screen's available
 * area changes. The event filter catches the first show, followScreen() ties fit() to the current
 * screen, and fit() applies what fittedFrame() computes. A change of screen only moves that tie
 * and does not refit the window.
 */
#include "ui/screenfit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QRect fittedFrame(const QRect &frame, const QSize &minimumFrame, const QRect &available)
{
    if (available.contains(frame))
        return frame;
    // The minimum is applied last and wins over the area. With 1920x1040 available and a small
    // minimum, a 2200x900 frame becomes 1920x900 and is then centred.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()).expandedTo(minimumFrame));
    if (fitted.size() != frame.size())
        fitted.moveCenter(available.center());
    // Right and bottom first, so that a frame larger than the area ends at its top left.
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

ScreenFit::ScreenFit(QWidget *window)
    : QObject(window)
    , window(window)
{
    window->installEventFilter(this);
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    // Sent before the system shows the window, once its frame is known.
    if (watched == window && event->type() == QEvent::Show && !shownOnce && window->windowHandle()) {
        shownOnce = true;
        connect(window->windowHandle(), &QWindow::screenChanged, this, &ScreenFit::followScreen);
        followScreen(window->windowHandle()->screen());
        fit();
    }
    return QObject::eventFilter(watched, event);
}

void ScreenFit::followScreen(QScreen *screen)
{
    // Drops the previous screen's connection, so that its changes no longer trigger fit(); on the
    // first call there is none to drop.
    disconnect(areaChanged);
    if (screen)
        areaChanged = connect(screen, &QScreen::availableGeometryChanged, this, &ScreenFit::fit);
}

void ScreenFit::fit()
{
    const QScreen *const screen = window->windowHandle() ? window->windowHandle()->screen() : nullptr;
    if (!screen || (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect frame = window->frameGeometry();
    // resize() and the minimum sizes exclude the title bar and borders, so this difference
    // converts between them and frame sizes.
    const QSize frameExtra = frame.size() - window->size();
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    const QRect fitted = fittedFrame(frame, minimum + frameExtra, screen->availableGeometry());
    if (fitted.size() != frame.size())
        window->resize(fitted.size() - frameExtra);
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft());
}
