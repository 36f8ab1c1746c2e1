/*
 * Chooses at compile time how progress reaches the desktop's taskbar, with an object that does
 * nothing on other platforms, so callers need neither platform checks nor a null test.
 */
#include "ui/taskbarprogress.h"

#include <QWidget>

#if defined(Q_OS_WIN)
#include "ui/windowstaskbarprogress.h"
#elif defined(Q_OS_LINUX)
#include "ui/launcherentryprogress.h"
#endif

namespace {

class NoTaskbarProgress : public TaskbarProgress
{
public:
    void showProgress(double) override {}
    void showFailed() override {}
    void clear() override {}
};

} // namespace

std::unique_ptr<TaskbarProgress> createTaskbarProgress(QWidget *window)
{
#if defined(Q_OS_WIN)
    // winId() makes Qt create the native window if there is none yet.
    return std::make_unique<WindowsTaskbarProgress>(std::uintptr_t(window->winId()));
#elif defined(Q_OS_LINUX)
    Q_UNUSED(window)
    return std::make_unique<LauncherEntryProgress>(QStringLiteral("velmor.desktop"));
#else
    Q_UNUSED(window)
    return std::make_unique<NoTaskbarProgress>();
#endif
}
