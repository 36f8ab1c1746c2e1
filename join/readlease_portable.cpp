/*
 * Grants no lease and answers false to both writer questions, so callers learn nothing about
 * writers here.
 */
#include "join/readlease.h"

struct ReadLease::State
{
};

ReadLease::ReadLease(int)
    : state(std::make_unique<State>())
{
}

ReadLease::~ReadLease() = default;

bool ReadLease::granted() const
{
    return false;
}

bool ReadLease::refusedForWriter() const
{
    return false;
}

bool ReadLease::writerWaiting() const
{
    return false;
}
