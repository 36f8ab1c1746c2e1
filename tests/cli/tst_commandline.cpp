/*
 * Feeds argument lists to parseCommandLine() and checks the outcome, the printed text and, for a
 * run, the settings read. initTestCase() must come first: it creates the folder and the file the
 * rows name, and makes their parent the current folder of the whole process, so that relative
 * names in the rows resolve.
 */
#include "cli/commandline.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// QTest columns keep their values in a QVariant, which needs these enums declared as metatypes.
Q_DECLARE_METATYPE(CommandLineParse::Outcome)
Q_DECLARE_METATYPE(SegmentRemoval)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsWhatToDo_data();
    void readsWhatToDo();
    void helpNamesEveryOption();

private:
    QTemporaryDir scratch;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(scratch.isValid());
    QVERIFY(QDir(scratch.path()).mkdir(QStringLiteral("card")));
    // Opening it for writing creates it, empty; it serves the row that names a file where a folder
    // is expected.
    QFile recording(scratch.path() + QStringLiteral("/card/cam1_7.ts"));
    QVERIFY(recording.open(QIODevice::WriteOnly));
    QVERIFY(QDir::setCurrent(scratch.path()));
}

// The settings columns count only in rows whose outcome is Run; in the others they are just filled
// in, as readsWhatToDo() returns before it looks at them.
void TestCommandLine::readsWhatToDo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineParse::Outcome>("outcome");
    QTest::addColumn<bool>("fullyAutomatic");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<SegmentRemoval>("removal");
    QTest::addColumn<QString>("text"); // the start of what is printed, for bad use

    using Outcome = CommandLineParse::Outcome;
    QTest::newRow("a folder alone keeps everything") << QStringList{"card"} << Outcome::Run << false << false
                                                     << SegmentRemoval::Never << QString();
    QTest::newRow("every answer given")
        << QStringList{"--fully-automatic", "--overwrite", "--remove-segments", "always", "card"} << Outcome::Run
        << true << true << SegmentRemoval::Always << QString();
    // The slash at the end of the folder must make no difference: the result is compared with the
    // same path as for "card".
    QTest::newRow("a value after =") << QStringList{"--remove-segments=clean", "card/"} << Outcome::Run << false
                                     << false << SegmentRemoval::Clean << QString();
    // Help wins even though a folder is given as well.
    QTest::newRow("help") << QStringList{"card", "--help"} << Outcome::Help << false << false
                          << SegmentRemoval::Never << QStringLiteral("Usage: ");
    QTest::newRow("version") << QStringList{"--version"} << Outcome::Version << false << false
                             << SegmentRemoval::Never << QString();
    QTest::newRow("an unknown option") << QStringList{"--force", "card"} << Outcome::BadUse << false << false
                                       << SegmentRemoval::Never << QStringLiteral("Unknown option 'force'.");
    QTest::newRow("an unknown removal") << QStringList{"--remove-segments", "yes", "card"} << Outcome::BadUse
                                        << false << false << SegmentRemoval::Never
                                        << QStringLiteral("Unknown value for --remove-segments: yes");
    QTest::newRow("no folder") << QStringList() << Outcome::BadUse << false << false << SegmentRemoval::Never
                               << QStringLiteral("No folder given.");
    // The same folder twice still counts as two.
    QTest::newRow("two folders") << QStringList{"card", "card"} << Outcome::BadUse << false << false
                                 << SegmentRemoval::Never << QStringLiteral("One folder only, not 2.");
    QTest::newRow("no such folder") << QStringList{"gone"} << Outcome::BadUse << false << false
                                    << SegmentRemoval::Never << QStringLiteral("No such folder: gone");
    QTest::newRow("a file, not a folder") << QStringList{"card/cam1_7.ts"} << Outcome::BadUse << false << false
                                          << SegmentRemoval::Never << QStringLiteral("Not a folder: card/cam1_7.ts");
}

void TestCommandLine::readsWhatToDo()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineParse::Outcome, outcome);
    QFETCH(bool, fullyAutomatic);
    QFETCH(bool, overwrite);
    QFETCH(SegmentRemoval, removal);
    QFETCH(QString, text);

    // The program's name goes first, as in the arguments a process receives.
    const CommandLineParse parse = parseCommandLine(QStringList{"velmor-cli"} + arguments);
    QCOMPARE(parse.outcome, outcome);
    // Only the start is compared, so whatever follows the message may change without touching the
    // rows.
    QVERIFY2(parse.text.startsWith(text), qPrintable(parse.text));
    if (outcome != CommandLineParse::Outcome::Run)
        return;
    // The rows give a relative name, but the parsed folder must be the full path.
    QCOMPARE(parse.commandLine.folder, scratch.path() + QStringLiteral("/card"));
    QCOMPARE(parse.commandLine.fullyAutomatic, fullyAutomatic);
    QCOMPARE(parse.commandLine.overwrite, overwrite);
    QCOMPARE(parse.commandLine.removeSegments, removal);
}

void TestCommandLine::helpNamesEveryOption()
{
    // Called by its full path, the program must still show only its own name in the usage line.
    const QString help = parseCommandLine({"/usr/bin/velmor-cli", "--help"}).text;
    QVERIFY2(help.startsWith(QStringLiteral("Usage: velmor-cli [options] FOLDER\n")), qPrintable(help));
    // Each piece is looked for by itself, so the layout of the help text may change; the missing
    // piece is the failure message.
    for (const char *option : {"--fully-automatic", "--overwrite", "--remove-segments <when>", "--help",
                               "--version", "FOLDER", "Exit status: 0"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
