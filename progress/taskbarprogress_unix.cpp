#include "progress/taskbarprogress.h"

namespace {

// No desktop here that VELMOR knows to show progress on.
class NoTaskbarProgress : public TaskbarProgress
{
public:
    void showProgress(double) override {}
    void showFailed() override {}
    void clear() override {}
};

} // namespace

std::unique_ptr<TaskbarProgress> createTaskbarProgress(QWidget *)
{
    return std::make_unique<NoTaskbarProgress>();
}
