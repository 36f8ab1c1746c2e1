#include "progress/taskbarprogress.h"

#include <QWidget>

#include <cstdint>

#include <windows.h>
#include <shobjidl.h>

namespace {

// Windows: the progress on the window's taskbar button, through the shell's
// taskbar interface; the window is passed by its native handle.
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

// The button's progress is a whole number of steps out of this.
constexpr ULONGLONG progressSteps = 1000;

} // namespace

WindowsTaskbarProgress::WindowsTaskbarProgress(std::uintptr_t windowHandle)
    : windowHandle(windowHandle)
{
}

WindowsTaskbarProgress::~WindowsTaskbarProgress()
{
    if (!list)
        return;
    list->SetProgressState(reinterpret_cast<HWND>(windowHandle), TBPF_NOPROGRESS);
    list->Release();
}

ITaskbarList3 *WindowsTaskbarProgress::taskbar()
{
    if (triedToCreate)
        return list;
    triedToCreate = true;
    ITaskbarList3 *created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void **>(&created))))
        return nullptr;
    if (FAILED(created->HrInit())) {
        created->Release();
        return nullptr;
    }
    list = created;
    return list;
}

void WindowsTaskbarProgress::showProgress(double fraction)
{
    ITaskbarList3 *const button = taskbar();
    if (!button)
        return;
    const double bounded = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
    const HWND window = reinterpret_cast<HWND>(windowHandle);
    button->SetProgressState(window, TBPF_NORMAL);
    button->SetProgressValue(window, ULONGLONG(bounded * progressSteps), progressSteps);
}

void WindowsTaskbarProgress::showFailed()
{
    ITaskbarList3 *const button = taskbar();
    if (!button)
        return;
    const HWND window = reinterpret_cast<HWND>(windowHandle);
    // A full red bar: the run is over, and something in it failed.
    button->SetProgressState(window, TBPF_ERROR);
    button->SetProgressValue(window, progressSteps, progressSteps);
}

void WindowsTaskbarProgress::clear()
{
    ITaskbarList3 *const button = taskbar();
    if (button)
        button->SetProgressState(reinterpret_cast<HWND>(windowHandle), TBPF_NOPROGRESS);
}

std::unique_ptr<TaskbarProgress> createTaskbarProgress(QWidget *window)
{
    return std::make_unique<WindowsTaskbarProgress>(std::uintptr_t(window->winId()));
}
