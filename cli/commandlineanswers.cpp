#include "cli/commandlineanswers.h"

#include "cli/terminalstatusline.h"
#include "jobs/conversiontool.h"

CommandLineAnswers::CommandLineAnswers(const CommandLine &commandLine, TerminalStatusLine &statusLine)
    : commandLine(commandLine)
    , statusLine(statusLine)
{
}

void CommandLineAnswers::logLine(const QString &text)
{
    statusLine.writeAbove(stdout, text.toUtf8());
    // A stop signal is seen between two steps of a loop, as a window's close is.
    eventPass.afterText();
}

bool CommandLineAnswers::mayOverwrite(const QString &)
{
    return commandLine.overwrite;
}

bool CommandLineAnswers::mayRemoveSegments(const QString &, bool flawed)
{
    switch (commandLine.removeSegments) {
    case SegmentRemoval::Never:
        return false;
    case SegmentRemoval::Clean:
        return !flawed;
    case SegmentRemoval::Always:
        return true;
    }
    return false;
}

void CommandLineAnswers::toolMissing(const QString &program)
{
    statusLine.writeAbove(stderr, QStringLiteral("velmor-cli: could not start %1\n%2\n")
                                      .arg(program, conversionToolHint())
                                      .toUtf8());
}

void CommandLineAnswers::showStatus(const QString &text)
{
    statusLine.show(text);
}

void CommandLineAnswers::clearStatus()
{
    statusLine.clear();
}

// A terminal has no taskbar button; the share is in the status text.
void CommandLineAnswers::showShare(double)
{
}

void CommandLineAnswers::showEnd(bool)
{
    statusLine.clear();
}
