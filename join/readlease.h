#pragma once

#include <memory>

// A read lease on an open file: granted only while no descriptor anywhere has
// the file open for writing, and while it is held a writer's open waits for its
// release. Only Linux has leases; elsewhere none is granted and nothing is known.
class ReadLease
{
public:
    explicit ReadLease(int fd);
    ~ReadLease();
    ReadLease(const ReadLease &) = delete;
    ReadLease &operator=(const ReadLease &) = delete;

    bool granted() const;
    // Refused because the file is open for writing somewhere; any other refusal
    // (no right to a lease, a file system without them) says nothing about writers.
    bool refusedForWriter() const;
    // A writer has opened the file since the lease was granted and waits for it.
    bool writerWaiting() const;

private:
    struct State;
    const std::unique_ptr<State> state;
};
