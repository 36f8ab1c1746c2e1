#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One run of an external program, as queued on a Launcher.
struct Job
{
    QString program;
    QStringList arguments;
    QString inputFile;   // bare name within the folder being processed
    qint64 inputSize = 0; // sets the stall budget; 0 or less: the budget of an empty input
};
