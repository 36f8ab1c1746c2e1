#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// True when every byte of the joined file at joinedPath is in the run's segments
// (bare names in joining order, under folderPath, which ends in "/"), in the same
// order: the file is a join of some of them, the last one perhaps only of its
// beginning, as when it has grown since. A join of the segments then holds all
// that the file does. False when the file holds anything else, or cannot be read.
// carryOn, when given, is called between reads; once it returns false the answer is false.
bool earlierJoinIsWithin(const QString &joinedPath, const QString &folderPath, const QStringList &segments,
                         const std::function<bool()> &carryOn = {});

// True when the run's segments, joined in order, are the end of the joined file
// at joinedPath, as those a removal cut short leave: every byte of theirs is in
// it. False when any differs or cannot be read, or when carryOn returns false.
bool segmentsEndJoin(const QString &joinedPath, const QString &folderPath, const QStringList &segments,
                     const std::function<bool()> &carryOn = {});
