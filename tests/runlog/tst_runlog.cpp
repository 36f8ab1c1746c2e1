/*
 * Checks the log file of a run: its name, its text from header to verdict, the removal of old
 * logs, and the tool version read from the tool's own banner. Names, choice of logs and banner
 * lines are tested on plain values, the rest on real files in a temporary folder per test. A
 * RunLog is used in a fixed order: begin opens the file, append and noteToolOutput follow, and
 * finish writes the verdict and closes it. If finish is not called, the destructor ends the log
 * with a verdict of its own.
 */
#include "jobs/toolversion.h"
#include "runlog/runlog.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Needed for the logs column of logsToRemove.
Q_DECLARE_METATYPE(QList<RunLogFile>)

namespace {

// The file has to be open for its time to be set. ReadWrite keeps the content, where WriteOnly
// alone would empty it. Call this after the last write, since a later one would renew the time.
bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class TestRunLog : public QObject
{
    Q_OBJECT

private slots:
    void fileName_data();
    void fileName();
    void logsToRemove_data();
    void logsToRemove();
    void ownNames_data();
    void ownNames();
    void removesOnlyItsOwnLogs_data();
    void removesOnlyItsOwnLogs();
    void othersDoNotCountTowardsTheNewest();
    void fileHoldsHeaderTextAndVerdict();
    void runsInOneSecondKeepTheirOwnFiles();
    void folderThatCannotBeMade();
    void stoppedRunIsSaidToBe();
    void bannerVersionLine_data();
    void bannerVersionLine();
    void toolVersionFromFirstBanner();
};

// In the last row, 85 characters of three UTF-8 bytes each fill 255 bytes. Cut to 60 of them, the
// log's name comes to 20 + 180 + 4 = 204 bytes.
void TestRunLog::fileName_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("plain") << QStringLiteral("CARD01") << QStringLiteral("2026-12-16_14-03-22_CARD01.log");
    QTest::newRow("blanks and dots kept inside")
        << QStringLiteral("my card.v2") << QStringLiteral("2026-12-16_14-03-22_my card.v2.log");
    // Each refused character becomes one underscore, so the length stays the same.
    QTest::newRow("what Windows refuses")
        << QStringLiteral("a:b*c?d\"e<f>g|h") << QStringLiteral("2026-12-16_14-03-22_a_b_c_d_e_f_g_h.log");
    // Kept, the dot would give card..log, a name that isRunLogFileName does not accept.
    QTest::newRow("trailing dot") << QStringLiteral("card.") << QStringLiteral("2026-12-16_14-03-22_card.log");
    QTest::newRow("no name") << QString() << QStringLiteral("2026-12-16_14-03-22_folder.log");
    // A folder name may use the whole of a name's 255 bytes; the log's name adds to it.
    QTest::newRow("longest folder name") << QString(85, QChar(0x65E5))
                                         << QStringLiteral("2026-12-16_14-03-22_") + QString(60, QChar(0x65E5))
            + QStringLiteral(".log");
}

void TestRunLog::fileName()
{
    QFETCH(QString, folderName);
    QFETCH(QString, fileName);
    const QDateTime started(QDate(2026, 12, 16), QTime(14, 3, 22));
    QCOMPARE(runLogFileName(started, folderName), fileName);
    // The upkeep knows every name it gives.
    QVERIFY(isRunLogFileName(fileName));
}

void TestRunLog::logsToRemove_data()
{
    QTest::addColumn<QList<RunLogFile>>("logs");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("removed");

    // Must be the same moment as in logsToRemove, where it is built again: the ages below are
    // counted from it.
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    QTest::newRow("all young, few") << QList<RunLogFile>{{QStringLiteral("a"), now.addDays(-1)},
                                                         {QStringLiteral("b"), now.addDays(-89)}}
                                    << 500 << QStringList();
    // The limit is exact to the second: 90 days and one second is too old.
    QTest::newRow("older than 90 days")
        << QList<RunLogFile>{{QStringLiteral("young"), now.addDays(-89)},
                             {QStringLiteral("old"), now.addDays(-90).addSecs(-1)}}
        << 500 << QStringList{QStringLiteral("old")};
    // The two newest, first and second, stay. The others are named newest first, whatever their
    // order in the listing.
    QTest::newRow("beyond the newest, in any listing order")
        << QList<RunLogFile>{{QStringLiteral("second"), now.addSecs(-20)},
                             {QStringLiteral("fourth"), now.addSecs(-40)},
                             {QStringLiteral("first"), now.addSecs(-10)},
                             {QStringLiteral("third"), now.addSecs(-30)}}
        << 2 << QStringList{QStringLiteral("third"), QStringLiteral("fourth")};
}

void TestRunLog::logsToRemove()
{
    QFETCH(QList<RunLogFile>, logs);
    QFETCH(int, keep);
    QFETCH(QStringList, removed);
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    // The age limit is fixed at 90 days; the rows vary only how many logs are kept.
    QCOMPARE(runLogsToRemove(logs, now, 90, keep), removed);
}

// The refused names are ones that runLogFileName would not give, even where they come close.
void TestRunLog::ownNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("own");

    QTest::newRow("a run's log") << "2026-12-16_14-03-22_CARD01.log" << true;
    // The ending -2 is given when a name is already taken, as in runsInOneSecondKeepTheirOwnFiles.
    QTest::newRow("the second run in that second") << "2026-12-16_14-03-22_CARD01-2.log" << true;
    QTest::newRow("a name of the user's") << "my-notes.log" << false;
    QTest::newRow("a log's name with more before it") << "old 2026-12-16_14-03-22_CARD01.log" << false;
    // A colon in a folder's name is replaced by an underscore, so a name that still has one came
    // from elsewhere.
    QTest::newRow("a character it replaces") << "2026-12-16_14-03-22_CARD:01.log" << false;
    QTest::newRow("no folder's part") << "2026-12-16_14-03-22_.log" << false;
    QTest::newRow("a folder's part ending in a dot") << "2026-12-16_14-03-22_card..log" << false;
    // The digits fit the pattern, but the date does not exist; checking the shape alone would
    // accept it.
    QTest::newRow("no such day") << "2026-02-30_14-03-22_CARD01.log" << false;
    QTest::newRow("no such time") << "2026-12-16_25-03-22_CARD01.log" << false;
    QTest::newRow("the ending in capitals") << "2026-12-16_14-03-22_CARD01.LOG" << false;
}

void TestRunLog::ownNames()
{
    QFETCH(QString, name);
    QFETCH(bool, own);
    QCOMPARE(isRunLogFileName(name), own);
}

// kind says how the test sets up the file: a plain file, a link to one, a file of another user, or
// a file reached through a linked folder.
void TestRunLog::removesOnlyItsOwnLogs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<bool>("removed");

    // The date in the name does not decide the age. The test sets the modification time from
    // ageDays, counted from the present.
    const QString old = QStringLiteral("2026-01-01_00-00-00_CARD.log");
    QTest::newRow("its own old log") << old << "file" << 91 << true;
    QTest::newRow("its own old log, second in that second") << "2026-01-01_00-00-00_CARD-2.log" << "file" << 91
                                                           << true;
    QTest::newRow("its own young log") << "2026-12-16_00-00-00_CARD.log" << "file" << 89 << false;
    QTest::newRow("an old .log of the user's") << "my-notes.log" << "file" << 91 << false;
    QTest::newRow("an old file of another kind") << "notes.txt" << "file" << 91 << false;
    QTest::newRow("a link under a log's name") << old << "link" << 91 << false;
    QTest::newRow("another user's file under a log's name") << old << "another user's" << 91 << false;
    // The logs folder a link to another folder: its files are that folder's.
    QTest::newRow("a log in a folder the logs folder links to") << old << "linked folder" << 91 << false;
}

void TestRunLog::removesOnlyItsOwnLogs()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, ageDays);
    QFETCH(bool, removed);
#ifdef Q_OS_WIN
    // QSKIP leaves only the current row; the other kinds are still tested.
    if (kind == QLatin1String("link") || kind == QLatin1String("linked folder"))
        QSKIP("QFile::link makes a .lnk shortcut on Windows, which names no file to a program");
    if (kind == QLatin1String("another user's"))
        QSKIP("the user's data folder on Windows is closed to other users");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDateTime now = QDateTime::currentDateTime();
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    // Not const, because the linked folder row points it at the link instead.
    QString logs = dir.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(logs));
    // What a link leads to: another user's folder, or any file the user has.
    const QString target = elsewhere + QLatin1Char('/') + name;
    // The target is made old as well, so that its age cannot be what saves it.
    if (kind == QLatin1String("link") || kind == QLatin1String("linked folder")) {
        QVERIFY(writeFile(target, "x"));
        QVERIFY(setModified(target, now.addDays(-ageDays)));
    }
    // From here on path and target are two ways to the same file.
    if (kind == QLatin1String("linked folder")) {
        logs = dir.filePath(QStringLiteral("logs link"));
        QVERIFY(QFile::link(elsewhere, logs));
    }
    const QString path = logs + QLatin1Char('/') + name;
    // For a linked folder nothing is made here, as path already exists through the link.
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(target, path));
    } else if (kind != QLatin1String("linked folder")) {
        QVERIFY(writeFile(path, "x"));
        QVERIFY(setModified(path, now.addDays(-ageDays)));
    }
#ifndef Q_OS_WIN
    // Giving a file away needs the superuser, so this row is skipped in an ordinary session and
    // tested only when run as root.
    if (kind == QLatin1String("another user's") && chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        QSKIP("only the superuser can give a file to another user");
#endif

    removeOldRunLogs(logs, now);

    // exists() follows a link and is false when its target is gone, so isSymLink() is asked too:
    // only a path with neither counts as removed.
    QCOMPARE(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink(), removed);
    // Neither a link nor a linked folder may cost the file behind it.
    if (kind == QLatin1String("link") || kind == QLatin1String("linked folder"))
        QVERIFY(QFile::exists(target));
}

// The newest 500 are VELMOR's own: no file of the user's takes the place of one.
void TestRunLog::othersDoNotCountTowardsTheNewest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime firstStart(QDate(2026, 12, 1), QTime(8, 0));
    // One more than the 500 that are kept, so exactly one has to go.
    constexpr int ownLogs = 501;
    for (int i = 0; i < ownLogs; ++i) {
        // Starts a minute apart give each log a name of its own.
        const QString path = dir.filePath(runLogFileName(firstStart.addSecs(60 * i), QStringLiteral("CARD")));
        QVERIFY(writeFile(path, "x"));
        // The times run from 501 minutes ago for the first log to one minute ago for the last.
        // None is near 90 days, so only the number of logs can remove one.
        QVERIFY(setModified(path, now.addSecs(60 * (i - ownLogs))));
    }
    // Written last, these are newer than every log. If they were counted, three logs would go
    // instead of one.
    for (const QString &name : {QStringLiteral("my-notes.log"), QStringLiteral("todo.log")})
        QVERIFY(writeFile(dir.filePath(name), "x"));

    removeOldRunLogs(dir.path(), now);

    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    // 501 logs and two other files, less the one log removed, are 502.
    QCOMPARE(left.size(), ownLogs + 1);
    // The log removed must be the oldest.
    QVERIFY(!left.contains(runLogFileName(firstStart, QStringLiteral("CARD"))));
    QVERIFY(left.contains(QStringLiteral("my-notes.log")));
    QVERIFY(left.contains(QStringLiteral("todo.log")));
}

void TestRunLog::fileHoldsHeaderTextAndVerdict()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither of the two folders exists yet; begin has to make both.
    const QString folder = dir.filePath(QStringLiteral("logs/deeper"));
    const RunLogHeader header{QStringLiteral("2.1.0"), QStringLiteral("/media/CARD01"),
                              QStringLiteral("/usr/bin/ffmpeg"), QStringLiteral("ffmpeg version 5.1.9"), true};
    RunLog log;
    QString errorText;
    QVERIFY(log.begin(folder, QDateTime(QDate(2026, 12, 16), QTime(14, 3, 22)), header, errorText));
    // The last part of the card's path becomes the folder part of the name.
    QCOMPARE(log.path(), folder + QStringLiteral("/2026-12-16_14-03-22_CARD01.log"));
    log.append(QStringLiteral("first\n"));
    // Already on disk before the run ends: a crash keeps it.
    QVERIFY(readTextFile(log.path()).endsWith("first\n"));
    // A letter beyond ASCII shows in the comparison below that the text is written as UTF-8.
    log.append(QStringLiteral("caf\u00e9 second\n"));
    log.finish(QStringLiteral("2 Failures!"));
    // The file is closed by now, but path() still names it for the checks that follow.
    QVERIFY(!log.isOpen());

    QCOMPARE(QString::fromUtf8(readTextFile(log.path())),
             QStringLiteral("VELMOR version: 2.1.0\n"
                            "Folder: /media/CARD01\n"
                            "Tool: /usr/bin/ffmpeg\n"
                            "Tool version: ffmpeg version 5.1.9\n"
                            "Fully Automatic: on\n"
                            "----------------------------------------------------------------------\n"
                            "first\n"
                            "caf\u00e9 second\n"
                            "Verdict: 2 Failures!\n"));
}

// Both logs are open at once with the same start and folder, so the second finds its usual name
// taken and has to choose another.
void TestRunLog::runsInOneSecondKeepTheirOwnFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDateTime started(QDate(2026, 12, 16), QTime(14, 3, 22));
    const RunLogHeader header{QStringLiteral("2.1.0"), QStringLiteral("/media/CARD01"), QString(), QString(), false};
    QString errorText;
    RunLog first;
    RunLog second;
    QVERIFY(first.begin(dir.path(), started, header, errorText));
    QVERIFY(second.begin(dir.path(), started, header, errorText));
    QVERIFY(first.path() != second.path());
    // The other name must still be known as a log's, or the file would not count as one in the
    // upkeep.
    QVERIFY(isRunLogFileName(QFileInfo(second.path()).fileName()));
    first.finish(QStringLiteral("Successful!"));
    second.finish(QStringLiteral("1 Failures!"));
    // Each verdict went to its own file, though the two logs were open side by side.
    QVERIFY(readTextFile(first.path()).endsWith("Verdict: Successful!\n"));
    QVERIFY(readTextFile(second.path()).endsWith("Verdict: 1 Failures!\n"));
}

void TestRunLog::folderThatCannotBeMade()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file where the folder should be: refused even to the superuser.
    const QString blocker = dir.filePath(QStringLiteral("logs"));
    QVERIFY(writeFile(blocker, "x"));
    RunLog log;
    QString errorText;
    QVERIFY(!log.begin(blocker + QStringLiteral("/inner"), QDateTime::currentDateTime(),
                       RunLogHeader{QStringLiteral("2.1.0"), QStringLiteral("/media/CARD01"), QString(), QString(),
                                    false},
                       errorText));
    // The caller gets a reason along with the false result.
    QVERIFY(!errorText.isEmpty());
    QVERIFY(!log.isOpen());
    // A log that did not open takes text without complaint and writes it nowhere, so a run can go
    // on without one.
    log.append(QStringLiteral("goes nowhere\n"));
    QCOMPARE(readFile(blocker), QByteArray("x"));
}

void TestRunLog::stoppedRunIsSaidToBe()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared outside the block, because the log is gone when the file is read.
    QString path;
    {
        // Leaving the block without finish stands for a run that was stopped; the destructor has
        // to complete the file.
        RunLog log;
        QString errorText;
        QVERIFY(log.begin(dir.path(), QDateTime::currentDateTime(),
                          RunLogHeader{QStringLiteral("2.1.0"), QStringLiteral("/media/CARD01"), QString(), QString(),
                                       false},
                          errorText));
        log.append(QStringLiteral("Converting cam0_12.ts to mp4\n"));
        path = log.path();
    }
    // The header had no version and no tool output followed, so the closing lines say so. The
    // version comes before the verdict, as it does after finish.
    QVERIFY(readTextFile(path).endsWith(
        "Converting cam0_12.ts to mp4\nTool version: not known - no conversion printed it\n"
        "Verdict: none - the run was stopped before its end\n"));
}

// Only the first line is looked at, and it is returned without its line ending, here a carriage
// return and a line feed.
void TestRunLog::bannerVersionLine_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("line");

    QTest::newRow("the tool's banner")
        << QStringLiteral("ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\r\n"
                          "  built with gcc 12 (Debian 12.2.0-14+deb12u1)\n")
        << QStringLiteral("ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers");
    QTest::newRow("banner hidden") << QStringLiteral("Input #0, mpegts, from 'cam0_12.ts':\n") << QString();
    // A version in a later line does not count, even when it reads like a banner.
    QTest::newRow("version said later")
        << QStringLiteral("cam0_44.ts: Invalid data\nffmpeg version 5.1.9\n") << QString();
    QTest::newRow("nothing") << QString() << QString();
}

void TestRunLog::bannerVersionLine()
{
    QFETCH(QString, output);
    QFETCH(QString, line);
    QCOMPARE(::bannerVersionLine(output), line);
}

// The header is given no version, so the log has to take it from the output of the conversions.
void TestRunLog::toolVersionFromFirstBanner()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tool = dir.filePath(QStringLiteral("ffmpeg"));
    // The tool has to be a real file, because its version is remembered for this state of it.
    QVERIFY(writeFile(tool, "a tool"));
    const QString banner = QStringLiteral("ffmpeg version 5.1.9 Copyright (c) 2000-2026");
    RunLog log;
    QString errorText;
    QVERIFY(log.begin(dir.filePath(QStringLiteral("logs")), QDateTime::currentDateTime(),
                      RunLogHeader{QStringLiteral("2.1.0"), QStringLiteral("/media/CARD01"), tool, QString(), false},
                      errorText));
    log.append(QStringLiteral("Converting cam0_12.ts to mp4\n"));
    // Output without a banner changes nothing; the log goes on waiting for one.
    log.noteToolOutput(QStringLiteral("Input #0, mpegts, from 'cam0_12.ts':\n"));
    log.noteToolOutput(banner + QStringLiteral("\n  built with gcc 12\n"));
    // A second banner is ignored, so 9.9 must not appear at the end.
    log.noteToolOutput(QStringLiteral("ffmpeg version 9.9\n"));
    log.finish(QStringLiteral("Successful!"));

    const QString text = QString::fromUtf8(readTextFile(log.path()));
    // The header's line is not rewritten later; the version is added just before the verdict.
    QVERIFY2(text.contains(QStringLiteral("\nTool version: not known yet - given at the end, from its first conversion\n")),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("Converting cam0_12.ts to mp4\nTool version: ") + banner
                           + QStringLiteral("\nVerdict: Successful!\n")),
             qPrintable(text));
    // The next run's header has it, as long as the tool is the same file.
    QCOMPARE(rememberedToolVersion(tool), banner);
    // The new content has 15 bytes instead of 6, so the file differs in size even if both writes
    // get the same time.
    QVERIFY(writeFile(tool, "an updated tool"));
    // For a changed tool the old version is not given; an empty text means not known.
    QCOMPARE(rememberedToolVersion(tool), QString());
}

QTEST_APPLESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
