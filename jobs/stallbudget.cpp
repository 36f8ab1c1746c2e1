/*
 * Turns the size of a job's input into the time it may run, in seconds or milliseconds.
 */
#include "jobs/stallbudget.h"

#include <limits>

namespace {

constexpr qint64 baseSeconds = 900;
constexpr qint64 bytesPerExtraSecond = 5242880;

} // namespace

qint64 stallBudgetSeconds(qint64 inputSize)
{
    return baseSeconds + inputSize / bytesPerExtraSecond;
}

int stallBudgetMilliseconds(qint64 inputSize)
{
    constexpr qint64 longestInterval = std::numeric_limits<int>::max();
    // 10 MiB gives 902 seconds, so 902000; the product stays 64-bit until it is capped.
    return int(qMin(stallBudgetSeconds(inputSize) * 1000, longestInterval));
}
