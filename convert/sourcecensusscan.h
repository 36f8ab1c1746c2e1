#pragma once

#include "convert/packetcensus.h"
#include "jobs/stopguard.h"

#include <QString>

#include <memory>

class QThread;

// Takes a source's packet census on a thread of its own while its conversion
// runs, so that the source is read once, beside the tool, and the check of the
// MP4 waits for little or nothing.
class SourceCensusScan
{
public:
    // Starts at once. The read ends early once runStop is stopping.
    SourceCensusScan(const QString &sourcePath, const StopGuard &runStop);
    // Ends the read within one piece of the file and waits for the thread.
    ~SourceCensusScan();

    SourceCensusScan(const SourceCensusScan &) = delete;
    SourceCensusScan &operator=(const SourceCensusScan &) = delete;

    const QString &sourcePath() const { return path; }

    // Waits for the census in a local event loop, so the window stays responsive.
    // Not complete when the run stopped first.
    const FileCensus &result();

private:
    const QString path;
    const StopGuard &runStop;
    StopGuard abandon; // the run's stop, or this scan's end
    FileCensus counted; // written by the thread, read after it finished
    std::unique_ptr<QThread> thread;
};
