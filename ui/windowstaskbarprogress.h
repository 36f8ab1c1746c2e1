#pragma once

#include "ui/taskbarprogress.h"

#include <cstdint>

struct ITaskbarList3;

// Windows: the progress on the window's taskbar button, through the shell's
// taskbar interface. Free of Qt; the window is passed by its native handle.
class WindowsTaskbarProgress : public TaskbarProgress
{
public:
    explicit WindowsTaskbarProgress(std::uintptr_t windowHandle);
    ~WindowsTaskbarProgress() override;

    WindowsTaskbarProgress(const WindowsTaskbarProgress &) = delete;
    WindowsTaskbarProgress &operator=(const WindowsTaskbarProgress &) = delete;

    void showProgress(double fraction) override;
    void showFailed() override;
    void clear() override;

private:
    // Made on first use, when the taskbar button exists; null where the shell has none.
    ITaskbarList3 *taskbar();

    const std::uintptr_t windowHandle;
    ITaskbarList3 *list = nullptr;
    bool triedToCreate = false;
};
