#pragma once

#include <cstdio>

// True when stream goes to a terminal (a console on Windows), where a status
// line can be rewritten in place; false for a file or a pipe.
bool isTerminal(std::FILE *stream);

// The terminal's width in columns, or 0 when it cannot be told.
int terminalColumns(std::FILE *stream);

// Makes the console show the program's UTF-8 text as such; nothing elsewhere.
void useUtf8Console();
