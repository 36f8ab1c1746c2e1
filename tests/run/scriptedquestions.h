#pragma once

#include "run/runquestions.h"

#include <QString>
#include <QStringList>

#include <functional>

// Answers a run's questions as a test says, and keeps everything the run told
// and asked, in order.
class ScriptedQuestions : public RunQuestions
{
public:
    void logLine(const QString &text) override
    {
        log += text;
        if (onLine)
            onLine(text);
    }
    bool mayOverwrite(const QString &path) override
    {
        asked << QStringLiteral("overwrite ") + path;
        return overwrite;
    }
    bool mayRemoveSegments(const QString &question, bool) override
    {
        asked << QStringLiteral("remove ") + question;
        return remove;
    }
    void toolMissing(const QString &program) override { asked << QStringLiteral("tool missing ") + program; }

    bool overwrite = false;
    bool remove = false;
    // Sees each text as it is logged, as a window's event pass would.
    std::function<void(const QString &)> onLine;

    QString log;
    QStringList asked;
};
