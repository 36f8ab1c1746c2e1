#pragma once

#include <QtGlobal>

// Seconds a job may run before the watchdog kills it: 900, plus one for every
// whole 5 MiB of input. Only jobs with a positive input size are watched.
qint64 stallBudgetSeconds(qint64 inputSize);

// The same budget as a timer interval, capped at what a QTimer can hold.
int stallBudgetMilliseconds(qint64 inputSize);
