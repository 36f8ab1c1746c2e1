#include "runlog/logeventpass.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

namespace {

// Long enough that a backlog's texts never nest a pass each, short enough that a
// busy caller still lets a window repaint well within a fifth of a second.
constexpr qint64 nestedPassIntervalMs = 50;

} // namespace

void LogEventPass::afterText()
{
    if (handling && !lastPass.hasExpired(nestedPassIntervalMs))
        return;
    const QScopedValueRollback<bool> inPass(handling, true);
    lastPass.start();
    QCoreApplication::processEvents();
}
