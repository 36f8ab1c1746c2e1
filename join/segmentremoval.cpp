/*
 * Removes one joined segment by handing the size and time in its stamp to CheckedRemoval::remove,
 * then turns the result into an outcome with wording for the log. A link is answered before that
 * call, so neither it nor its target is touched. When a file was not removed, what the removal saw
 * of it goes into a second stamp, and segmentChange words the difference.
 */
#include "join/segmentremoval.h"

#include "folder/nativepath.h"
#include "join/segmentstamp.h"
#include "join/writerquestion.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

SegmentRemoval removeSegmentAsJoined(const QString &folderPath, const SegmentStamp &joined)
{
    // A link holds no recording of its own: removing it would say a segment went that did not.
    const QFileInfo entry(folderPath + joined.name);
    if (entry.isSymLink()) {
        SegmentRemoval kept;
        kept.outcome = CheckedRemoval::Outcome::Changed;
        kept.linkTarget = QDir::toNativeSeparators(entry.symLinkTarget());
        return kept;
    }
    CheckedRemoval::Expected expected;
    expected.size = joined.size;
    expected.modifiedMsecs = joined.modified.toMSecsSinceEpoch();
    const CheckedRemoval::Result result = CheckedRemoval::remove(nativePathOf(folderPath + joined.name), expected);

    SegmentRemoval removal;
    removal.outcome = result.outcome;
    if (result.outcome == CheckedRemoval::Outcome::Failed)
        removal.error = qt_error_string(result.error);
    // A failure with exists unset must not be compared: segmentChange would word it as "it is gone
    // now". With Changed, an unset exists does mean that.
    const bool looked = result.outcome == CheckedRemoval::Outcome::Changed || result.exists;
    if (result.outcome != CheckedRemoval::Outcome::Removed && looked) {
        SegmentStamp now;
        now.name = joined.name;
        now.exists = result.exists;
        if (now.exists) {
            now.size = result.size;
            now.modified = QDateTime::fromMSecsSinceEpoch(result.modifiedMsecs);
        }
        removal.change = segmentChange(joined, now);
        if (removal.change.isEmpty() && result.outcome == CheckedRemoval::Outcome::Changed)
            removal.change = QStringLiteral("another file has its name now");
    }
    return removal;
}
