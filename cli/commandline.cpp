/*
 * Turns the argument list into a CommandLineParse without printing or exiting, so the caller
 * decides what to show and which status to return. Syntax is checked first, then help and version,
 * then the removal choice, and the folder last; the first check that settles the matter returns.
 * Failures carry only a text and leave the outcome as constructed.
 */
#include "cli/commandline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

// Also the option's default, so leaving --remove-segments out passes through the same comparison
// as typing "never".
const QString removalNever = QStringLiteral("never");
const QString removalClean = QStringLiteral("clean");
const QString removalAlways = QStringLiteral("always");

} // namespace

CommandLineParse parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Joins the split camera recordings of a recording unit's SD card, converts every\n"
        "recording to MP4 and checks it against its source, and converts the raw audio\n"
        "to WAV, in FOLDER. The log goes to standard output and to the run's log file;\n"
        "the last line is the verdict.\n\n"
        "Exit status: 0 when every step succeeded, 1 when anything failed, 2 for bad\n"
        "use, 130 when stopped by Ctrl+C or a termination signal."));
    // Makes -overwrite mean --overwrite; Qt would otherwise read it as the bundled letters -o, -v,
    // -e and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows this help and exits."));
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Shows the version and exits."));
    const QCommandLineOption fullyAutomaticOption(
        QStringLiteral("fully-automatic"),
        QStringLiteral("As the window's Fully Automatic: replaces existing outputs, and deletes the segments of "
                       "runs that joined cleanly, without asking."));
    const QCommandLineOption overwriteOption(
        QStringLiteral("overwrite"),
        QStringLiteral("Replaces outputs that exist already, each once its replacement passed its checks. "
                       "Without it, existing outputs are kept and their sources left unconverted."));
    const QCommandLineOption removeSegmentsOption(
        QStringLiteral("remove-segments"),
        QStringLiteral("When to delete a joined run's original segments: never (the default), clean (when the "
                       "run joined with no gap, duplicate or cut-off segment) or always (also when the sequence "
                       "had problems). Segments that changed or are still being written are always kept."),
        QStringLiteral("when"), removalNever);
    parser.addOptions({helpOption, versionOption, fullyAutomaticOption, overwriteOption, removeSegmentsOption});
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The folder of the card's files."));

    CommandLineParse parse;
    // Unlike process(), parse() reports a bad option by returning false instead of ending the
    // program.
    if (!parser.parse(arguments)) {
        parse.text = parser.errorText();
        return parse;
    }
    // Asked before the folder is checked, so --help works alone; it also wins over --version when
    // both are given.
    if (parser.isSet(helpOption)) {
        parse.outcome = CommandLineParse::Outcome::Help;
        // Named as users type it, not by the path it was started from.
        const QString help = parser.helpText();
        // Replaces the first line of Qt's help, which holds the program's path, and keeps
        // everything from the first line break on.
        parse.text = QStringLiteral("Usage: velmor-cli [options] FOLDER") + help.mid(help.indexOf(QLatin1Char('\n')));
        return parse;
    }
    if (parser.isSet(versionOption)) {
        parse.outcome = CommandLineParse::Outcome::Version;
        return parse;
    }

    // Given twice, the option's last value counts. The comparisons are case-sensitive, so "Clean"
    // is refused.
    const QString removal = parser.value(removeSegmentsOption);
    if (removal == removalNever) {
        parse.commandLine.removeSegments = SegmentRemoval::Never;
    } else if (removal == removalClean) {
        parse.commandLine.removeSegments = SegmentRemoval::Clean;
    } else if (removal == removalAlways) {
        parse.commandLine.removeSegments = SegmentRemoval::Always;
    } else {
        parse.text = QStringLiteral("Unknown value for --remove-segments: %1 (never, clean or always).").arg(removal);
        return parse;
    }
    const QStringList folders = parser.positionalArguments();
    // An unquoted path with a space, such as My Card, arrives as two arguments and gives "One
    // folder only, not 2."
    if (folders.size() != 1) {
        parse.text = folders.isEmpty() ? QStringLiteral("No folder given.")
                                       : QStringLiteral("One folder only, not %1.").arg(folders.size());
        return parse;
    }
    const QFileInfo folder(folders.first());
    // False both for a plain file and for a missing path; exists() picks the message that fits.
    if (!folder.isDir()) {
        parse.text = (folder.exists() ? QStringLiteral("Not a folder: %1") : QStringLiteral("No such folder: %1"))
                         .arg(folders.first());
        return parse;
    }
    // Written as the window writes a folder given to it, so both log the same text.
    parse.commandLine.folder = QDir(folders.first()).absolutePath();
    // Stored as typed: --fully-automatic alone leaves overwrite false and removeSegments at Never
    // here.
    parse.commandLine.fullyAutomatic = parser.isSet(fullyAutomaticOption);
    parse.commandLine.overwrite = parser.isSet(overwriteOption);
    // Set only after every check has passed, so Run means the folder existed and all options were
    // read.
    parse.outcome = CommandLineParse::Outcome::Run;
    return parse;
}
