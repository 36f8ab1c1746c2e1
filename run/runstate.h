#pragma once

#include "run/runfailures.h"
#include "convert/conversionoutput.h"
#include "convert/outputdating.h"
#include "convert/sourcecensusscan.h"
#include "jobs/job.h"
#include "join/segmentstamp.h"
#include "join/splitrun.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

// What one directory run gathers as it goes. Each run starts from a fresh one,
// so nothing of an earlier run is left to be reset by hand.
struct RunState
{
    // log receives the lines of the run's failures and of its notes on dates.
    explicit RunState(std::function<void(const QString &)> log)
        : dating(log)
        , failures(std::move(log))
    {
    }

    QList<Job> videoJobs;
    QList<Job> audioJobs;
    QList<SplitRun> pendingRuns;
    SplitRun currentRun;
    // The current run's segments as they were just before its join.
    QList<SegmentStamp> joinedStamps;
    QStringList videoFiles;
    QStringList failedJoins;
    QStringList flightCamAudioFiles;
    QStringList audioFiles;
    // By video job position: the input streams left out because the MP4 cannot hold them.
    QMap<int, QList<ListedStream>> videoStreamsLeftOut;
    // By video job position: what the tool said when it gave up, for the jobs run
    // again with their corrupt packets dropped.
    QMap<int, QString> corruptPacketsDropped;
    // The source of the video job under way, counted while the tool converts it.
    std::unique_ptr<SourceCensusScan> sourceCensus;
    // Inputs whose tool the watchdog stopped: what they wrote may still pass its checks.
    QSet<QString> stalled;
    bool toolMissingReported = false;
    // Said once a run: the system cannot tell of writers, so segments are watched instead.
    bool writersUnanswerableNoted = false;
    // What each output is dated, and the notes on it.
    OutputDating dating;
    // Counted and logged, the folder's loss once among them.
    RunFailures failures;
};
