// A run stopped for good: nothing half-made is left, nothing finished is lost.
#include "run/directoryrun.h"

#include "convert/conversionarguments.h"
#include "folder/folderpaths.h"
#include "folder/runfolder.h"
#include "join/concatenate.h"

#include <QLockFile>

void DirectoryRun::stoppedRun()
{
    runState.pendingRuns.clear();
    // The worker removes its own ".partial" when it stops between segments.
    disposeOfConcatenator();
    // Only a job that was under way can have left one; sources are never touched.
    for (const Job &job : qAsConst(runState.videoJobs))
        discardPartial(partialPathFor(outputPathFor(directoryPath(), job.inputFile, QStringLiteral(".mp4"))));
    for (const Job &job : qAsConst(runState.audioJobs))
        discardPartial(partialPathFor(outputPathFor(directoryPath(), job.inputFile, QStringLiteral(".wav"))));
    folderLock.reset();
    heldFolder.reset();
}
