#pragma once

#include "folder/nativepath.h"

// Asks the operating system whether any process, this one included, has a file
// open for writing. One implementation per system; none of them changes the file.
class WriterProbe
{
public:
    enum class Answer {
        NoWriter,
        Writer,
        Unknown, // the system would not say: no such file, no right to ask, or a file system that cannot tell
    };

    static Answer ask(const NativePath &path);
};
