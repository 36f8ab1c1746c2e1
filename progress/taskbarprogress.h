#pragma once

#include <memory>

class QWidget;

// The progress a desktop shows on the window's taskbar button or launcher icon.
// Free of Qt, so each platform's piece builds on its own.
class TaskbarProgress
{
public:
    virtual ~TaskbarProgress() = default;

    // fraction is 0 to 1.
    virtual void showProgress(double fraction) = 0;
    // The run ended with failures.
    virtual void showFailed() = 0;
    virtual void clear() = 0;
};

// The piece for this platform; one that does nothing where there is none.
std::unique_ptr<TaskbarProgress> createTaskbarProgress(QWidget *window);
