#pragma once

#include <QString>
#include <QStringList>

// When a joined run's original segments are deleted without a question.
enum class SegmentRemoval {
    Never,   // the safe answer: every segment stays
    Clean,   // once the run joined with no gap, duplicate or cut-off segment
    Always,  // also when the sequence had problems, as answering Yes to every question does
};

// What the command line asks for, each question of the window answered in advance.
struct CommandLine
{
    QString folder;
    // As the window's "Fully Automatic": replace existing outputs, and delete the
    // segments of cleanly joined runs, without asking.
    bool fullyAutomatic = false;
    // Replace outputs that exist already, as answering Yes to "Overwrite?" does.
    bool overwrite = false;
    SegmentRemoval removeSegments = SegmentRemoval::Never;
};

// The outcome of reading the arguments (the program's own name first): a run to
// do, or a text to print and the status to exit with.
struct CommandLineParse
{
    enum class Outcome { Run, Help, Version, BadUse };
    Outcome outcome = Outcome::BadUse;
    CommandLine commandLine;
    // The help for Help, the version for Version, what was wrong for BadUse.
    QString text;
};

CommandLineParse parseCommandLine(const QStringList &arguments);

// The exit statuses scripts can rely on.
namespace ExitStatus {
constexpr int Successful = 0;
constexpr int Failures = 1;
constexpr int BadUse = 2;
constexpr int Stopped = 130; // as a shell reports a program that SIGINT ended
} // namespace ExitStatus
