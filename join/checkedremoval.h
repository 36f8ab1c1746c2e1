#pragma once

#include "join/writerprobe.h"

#include <cstdint>

// Deletes a file only while it is as expected: the same size and modification
// time and, where the system can tell, open for writing nowhere. The check is made
// on a handle of the file's own that is held across the deletion, so that a writer
// cannot come in between. One implementation per system.
class CheckedRemoval
{
public:
    enum class Outcome {
        Removed,
        Changed, // not as expected, or gone: kept
        Written, // open for writing somewhere: kept
        Failed,  // could not be checked or deleted; error says why
    };

    struct Expected
    {
        std::int64_t size = 0;
        std::int64_t modifiedMsecs = 0; // since 1970-01-01 UTC
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        // The file as it was found; exists is false where it was gone or could not be looked at.
        bool exists = false;
        std::int64_t size = 0;
        std::int64_t modifiedMsecs = 0;
        int error = 0; // the system's error code when Failed
    };

    static Result remove(const NativePath &path, const Expected &expected);
};
