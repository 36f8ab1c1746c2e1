/*
 * Runs the conversion of one folder from a terminal or a script and turns its outcome into an exit
 * status. The arguments are parsed first; help, version and bad use end the program there.
 * Otherwise a DirectoryRun works with CommandLineAnswers in the place of a user, and RunProgress
 * reports through the same object. Two callbacks can end the run, its own finish and a stop
 * signal, and both tell main through the shared status and ended.
 */
#include "app/timezone.h"
#include "cli/commandline.h"
#include "cli/commandlineanswers.h"
#include "cli/stopsignals.h"
#include "cli/terminal.h"
#include "cli/terminalstatusline.h"
#include "jobs/conversiontool.h"
#include "progress/runprogress.h"
#include "run/directoryrun.h"
#include "runlog/runlog.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// Flushed at once, so that texts sent to stdout and stderr keep their order when both go to one
// terminal.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    settleTimeZone();
    QCoreApplication application(argc, argv);
    // The window's own name: both keep their run logs, and take their folder locks, in one place.
    QCoreApplication::setApplicationName(QStringLiteral("velmor"));
    useUtf8Console();
    // The developers' traces stay out of a script's way; QT_LOGGING_RULES brings them back.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    const CommandLineParse parse = parseCommandLine(QCoreApplication::arguments());
    switch (parse.outcome) {
    case CommandLineParse::Outcome::Help:
        print(stdout, parse.text);
        return ExitStatus::Successful;
    case CommandLineParse::Outcome::Version:
        print(stdout, QStringLiteral("velmor-cli " VELMOR_VERSION "\n"));
        return ExitStatus::Successful;
    case CommandLineParse::Outcome::BadUse:
        print(stderr, QStringLiteral("velmor-cli: %1\nTry 'velmor-cli --help'.\n").arg(parse.text));
        return ExitStatus::BadUse;
    case CommandLineParse::Outcome::Run:
        break;
    }

    removeOldRunLogs();
    if (isConversionToolMissing()) {
        print(stderr, QStringLiteral("velmor-cli: VELMOR needs ffmpeg to convert recordings, and it could not be "
                                     "found on this computer.\n%1\nConversions will fail until it is installed.\n")
                          .arg(conversionToolHint()));
    }

    // Drawn on stderr, so that a redirected stdout holds the log and the verdict without status
    // text.
    TerminalStatusLine statusLine(stderr);
    CommandLineAnswers answers(parse.commandLine, statusLine);
    int status = ExitStatus::Successful;
    bool ended = false;
    {
        DirectoryRun run(answers);
        RunProgress progress(answers);
        progress.follow(&run);
        QObject::connect(&run, &DirectoryRun::finished, [&](const QString &verdict, int failureCount) {
            statusLine.clear();
            print(stdout, verdict + QLatin1Char('\n'));
            // The status does not carry the count: three failures exit with 1, as one does.
            status = failureCount == 0 ? ExitStatus::Successful : ExitStatus::Failures;
            ended = true;
            QCoreApplication::exit(status);
        });
        // Stopped as a close of the window answered Yes stops: the run's end
        // discards what is half-made and keeps what is done.
        StopSignals stopSignals;
        // A signal after the verdict, or a second one, finds ended set and leaves the status as it
        // is.
        QObject::connect(&stopSignals, &StopSignals::stopRequested, [&] {
            if (ended)
                return;
            ended = true;
            status = ExitStatus::Stopped;
            run.stop();
            QCoreApplication::exit(status);
        });

        // Either callback may already have run when start() returns. exit() does nothing while no
        // event loop is running, so an exec() entered after that would wait for an end that has
        // already passed; ended keeps main out of it.
        run.start(parse.commandLine.folder, parse.commandLine.fullyAutomatic);
        if (!ended)
            QCoreApplication::exec();
        statusLine.clear();
        if (status == ExitStatus::Stopped) {
            print(stderr, QStringLiteral("velmor-cli: stopped - files already finished are kept; the file being "
                                         "written was discarded and its source left untouched\n"));
        }
        // Comes after the last message, because on Windows it lets the handler of a closing
        // console return, and the system may then end the program at any moment.
        stopSignals.stopped();
    }
    return status;
}
