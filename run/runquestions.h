#pragma once

class QString;

// What a directory run asks of whoever drives it: a window's boxes, or a
// command line's options. Each call comes on the run's thread, inside the run's
// own work, and is answered before it returns.
class RunQuestions
{
public:
    virtual ~RunQuestions() = default;

    // One text of the run's log, carrying its own line breaks. Events handled
    // before it returns may stop the run; the run looks before its next step.
    virtual void logLine(const QString &text) = 0;
    // Whether the existing file at path may be replaced.
    virtual bool mayOverwrite(const QString &path) = 0;
    // Whether a joined run's segments may be deleted; question says what is at
    // stake, flawed whether the sequence had gaps, duplicates or cut-off segments.
    virtual bool mayRemoveSegments(const QString &question, bool flawed) = 0;
    // The conversion tool could not be started; told at most once a run.
    virtual void toolMissing(const QString &program) = 0;
};
