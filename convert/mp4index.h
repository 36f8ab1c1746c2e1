#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One track of an MP4 as its moov describes it.
struct Mp4Track
{
    QByteArray handler;     // the hdlr handler type: "vide", "soun", "text", ...
    quint32 timescale = 0;  // of mdhd
    quint64 duration = 0;   // of mdhd, in timescale units
    qint64 sampleCount = 0; // of stsz
    qint64 sampleBytes = 0; // the sizes in stsz added up
    qint64 dataEnd = 0;     // where the last byte of any sample lies, plus one (stco/co64, stsc, stsz)
};

struct Mp4Index
{
    bool readable = false; // a whole moov was read and every box in it fits its parent
    QString problem;       // why not, in a few words ("no moov box", "cut short", "box larger than its parent", ...)
    double seconds = -1;   // the movie's playing time; -1 when it has none
    QList<Mp4Track> tracks;

    // Samples and their bytes over every track with this handler type.
    qint64 samples(const QByteArray &handler) const;
    qint64 bytes(const QByteArray &handler) const;
    // The bytes of every track's samples.
    qint64 sampleBytes() const;
};

// Pure: reads the moov box at the start of data (its 8- or 16-byte header
// included). fileSize is the size of the file it came from: a sample beyond it means
// the file was cut short, and the index is then not readable.
Mp4Index parseMovieBox(const char *data, qint64 size, qint64 fileSize);

// Walks the file's top-level boxes (seeking over mdat, never reading it), reads its
// moov and parses it. A top-level box that runs past the end of the file, a box
// size that is invalid, or no moov make it unreadable. readFailure, when given,
// receives the system's words when the file itself could not be opened or read.
Mp4Index readMp4Index(const QString &path, QString *readFailure = nullptr);
