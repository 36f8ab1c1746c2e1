#pragma once

#include <QString>
#include <QStringList>

class QProcess;

#include <functional>

// The stand-in program as built beside the test; it runs the script given after
// -script (its commands are listed in support/standin/main.cpp).
QString standInProgram();

// The tool's file name as the operating system finds it: ffmpeg, or ffmpeg.exe on Windows.
QString standInToolName();

// Puts the stand-in program into folder under the tool's name, told by script
// what to do (the commands are listed in standin/main.cpp), and returns its
// path, or an empty string when it cannot be put there.
QString installStandInTool(const QString &folder, const QString &script);

// Starts the stand-in program in process with script, one that keeps a file open
// ("append-every", "hold"), and returns once it has said that it holds the file:
// a started process may not have opened it yet, where starting is slow.
bool startHoldingStandIn(QProcess &process, const QString &script);

// Runs body with PATH set to exactly these folders, then restores PATH as it was.
void withPath(const QStringList &folders, const std::function<void()> &body);

// Runs body with folder searched before the usual PATH, so a stand-in named like a
// real tool shadows it while every other program is still found.
void withPathPrepended(const QString &folder, const std::function<void()> &body);
