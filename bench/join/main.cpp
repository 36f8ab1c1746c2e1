// bench_join OUTPUT SEGMENT...: joins the segments, which share one folder, into
// OUTPUT with one Concatenate worker, as `cat SEGMENT... > OUTPUT` would, and
// prints the microseconds from the worker's start to its end. The window pays
// only for that part: its process is running already.

#include "join/concatenate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (arguments.size() < 2) {
        err << "usage: bench_join OUTPUT SEGMENT...\n";
        return 2;
    }

    const QString outputPath = QFileInfo(arguments.takeFirst()).absoluteFilePath();
    const QString folderPath = QFileInfo(arguments.first()).absolutePath() + QLatin1Char('/');
    QStringList names;
    for (const QString &segment : qAsConst(arguments)) {
        const QFileInfo info(segment);
        if (info.absolutePath() + QLatin1Char('/') != folderPath) {
            err << "bench_join: every segment must be in " << folderPath << "\n";
            return 2;
        }
        names << info.fileName();
    }

    Concatenate worker(names, folderPath, outputPath);
    bool joined = false;
    QString lastMessage;
    // Direct: the worker's thread records, so no event loop is needed here.
    QObject::connect(&worker, &Concatenate::concatenationMessage, &worker,
                     [&lastMessage](const QString &message) { lastMessage = message; },
                     Qt::DirectConnection);
    QObject::connect(&worker, &Concatenate::concatenationEnded, &worker,
                     [&joined] { joined = true; }, Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    worker.start();
    worker.wait();
    const qint64 elapsedMicroseconds = timer.nsecsElapsed() / 1000;

    if (!joined) {
        err << "bench_join: " << lastMessage;
        return 1;
    }
    QTextStream(stdout) << elapsedMicroseconds << "\n";
    return 0;
}
