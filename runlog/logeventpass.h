#pragma once

#include <QElapsedTimer>

// The event pass that follows each text of a run's log, so that a stop asked
// for while a loop logs a line per step acts before the loop's next step.
//
// A text logged while an outer call handles events (a join worker's backlog)
// leaves them to that call's pass; handling events again from there would nest
// one level deeper for every waiting text, until the stack runs out. Only a
// caller that has kept the thread busy for a while gets a pass of its own.
class LogEventPass
{
public:
    void afterText();

private:
    bool handling = false;
    QElapsedTimer lastPass;
};
