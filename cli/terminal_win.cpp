/*
 * Answers through the console handle behind a stdio stream; both queries fail when it is a file or
 * a pipe.
 */
#include "cli/terminal.h"

#include <io.h>
#include <windows.h>

namespace {

HANDLE consoleOf(std::FILE *stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

} // namespace

bool isTerminal(std::FILE *stream)
{
    DWORD mode = 0;
    return GetConsoleMode(consoleOf(stream), &mode) != 0;
}

int terminalColumns(std::FILE *stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(consoleOf(stream), &info))
        return 0;
    // Both edges are inclusive: 0 to 79 is 80 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void useUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
}
