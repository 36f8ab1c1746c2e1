#pragma once

#include "join/writerprobe.h"

class QString;

// Whether a process has the file at path open for writing, asked in the system's own path form.
WriterProbe::Answer askForWriter(const QString &path);
