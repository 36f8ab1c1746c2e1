#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Writes folder/name as an executable "#!/bin/sh" script with the given body and
// returns its path, or an empty string when it cannot be written.
QString writeStandInTool(const QString &folder, const QString &name, const QString &shellBody);

// Runs body with PATH set to exactly these folders, then restores PATH as it was.
void withPath(const QStringList &folders, const std::function<void()> &body);

// Runs body with folder searched before the usual PATH, so a stand-in named like a
// real tool shadows it while the shell commands of the stand-in still resolve.
void withPathPrepended(const QString &folder, const std::function<void()> &body);
