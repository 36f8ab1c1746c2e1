#pragma once

#include "progress/progresspresenter.h"

#include <QObject>

class QStatusBar;
class QWidget;
class TaskbarPresenter;

// A run's progress in a window: its words in the status bar, its share on the
// window's taskbar button or launcher icon.
class WindowProgressPresenter : public QObject, public ProgressPresenter
{
    Q_OBJECT

public:
    // Lives and dies with window.
    WindowProgressPresenter(QStatusBar *statusBar, QWidget *window);

    void showStatus(const QString &text) override;
    void clearStatus() override;
    void showShare(double fraction) override;
    void showEnd(bool failed) override;

private:
    QStatusBar *const statusBar;
    TaskbarPresenter *const taskbar; // owned by the window
};
