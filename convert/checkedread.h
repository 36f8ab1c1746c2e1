#pragma once

#include <QString>
#include <QtGlobal>

class QFile;

// A read that fails, or finds nothing before the file's end, stops the reader and
// says why, with the file's name: no loop over a file can go on after one.

// Reads up to maxBytes at the file's position. Returns the bytes read, 0 only once
// the position has reached end (the size the file had when the reader began), and
// -1 with failure set when the read fails or finds nothing before end.
qint64 checkedRead(QFile &file, char *data, qint64 maxBytes, qint64 end, QString &failure);

// "could not read <name> at byte <at>: <systemReason>"
QString readFailure(const QString &path, qint64 at, const QString &systemReason);

// "<name> ended at byte <at> of <end>", for a file that shrank under its reader.
QString earlyEnd(const QString &path, qint64 at, qint64 end);
