#pragma once

#include <QtGlobal>

class QString;

// Bytes of sample data the WAV file really holds: the data chunk's declared size, cut
// to what the file has left. A size a writer never finalised (0 or 0xFFFFFFFF) counts
// to the end of the file. -1 when the file is not a readable RIFF/WAVE with a data chunk.
qint64 wavDataChunkBytes(const QString &wavPath);

// The data chunk a complete conversion of rawBytes of 16-bit mono samples yields;
// a trailing odd byte is not a sample.
qint64 expectedWavDataBytes(qint64 rawBytes);
