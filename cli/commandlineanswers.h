#pragma once

#include "cli/commandline.h"
#include "progress/progresspresenter.h"
#include "run/runquestions.h"
#include "runlog/logeventpass.h"

#include <cstdio>

class TerminalStatusLine;

// The run's questions answered as the command line says, its log on standard
// output and its progress on the status line below it.
class CommandLineAnswers : public RunQuestions, public ProgressPresenter
{
public:
    // statusLine must outlive the answers.
    CommandLineAnswers(const CommandLine &commandLine, TerminalStatusLine &statusLine);

    void logLine(const QString &text) override;
    bool mayOverwrite(const QString &path) override;
    bool mayRemoveSegments(const QString &question, bool flawed) override;
    void toolMissing(const QString &program) override;

    void showStatus(const QString &text) override;
    void clearStatus() override;
    void showShare(double fraction) override;
    void showEnd(bool failed) override;

private:
    const CommandLine commandLine;
    TerminalStatusLine &statusLine;
    LogEventPass eventPass;
};
