#pragma once

#include <QObject>

#include <memory>

class QWidget;
class TaskbarProgress;

// A run's progress on the taskbar: shown while it runs, cleared at a clean
// verdict; a verdict with failures stays until the window is next activated.
class TaskbarPresenter : public QObject
{
    Q_OBJECT

public:
    explicit TaskbarPresenter(QWidget *window);
    ~TaskbarPresenter() override;

    void runProgressed(double fraction);
    void runEnded(bool failed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TaskbarProgress &taskbar();

    QWidget *const window;
    // Made when first needed: by then the window has its taskbar button.
    std::unique_ptr<TaskbarProgress> progress;
    bool failureShown = false;
    // The last progress sent, in thousandths, so an unchanged share is not sent again.
    int sentPerMille = -1;
};
