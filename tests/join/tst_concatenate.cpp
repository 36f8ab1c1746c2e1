/*
 * Lets a Concatenate worker join segment files of generated bytes, then checks its messages, its
 * final signal and what is left on disk. runToEnd() starts the worker's thread and gathers what
 * arrives in a list, which a test compares along with the output's bytes. A segment's content
 * follows from its name and size, so the expected bytes are worked out again instead of being
 * kept. Where a join fails or is stopped with an older output in place, that output must come
 * through unchanged.
 */
#include "join/concatenate.h"
#include "jobs/stopguard.h"
#include "support/filedates.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <system_error>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

using SizeMap = QMap<QString, qint64>;

namespace {

// These two mark the closing signals in the event list. The expected messages all end in a
// newline, so neither can be mistaken for one.
const QString ended = QStringLiteral("concatenationEnded()");
const QString failed = QStringLiteral("concatenationFailed()");
const QString outputName = QStringLiteral("cam0_1.ts");

// Larger than the worker's copy buffer, and no multiple of it.
const qint64 bigSize = 9 * 1024 * 1024 + 188;

// Bits that say what lies in the folder before the join. StalePartial and PartialIsFolder use the
// same path, as do OldOutput and OutputIsFolder, so a row can set only one of each pair.
enum Setup {
    StalePartial = 0x1,
    OldOutput = 0x2,
    PartialIsFolder = 0x4,
    OutputIsFolder = 0x8,
};

// The same name and size give the same bytes within a run, so a test can call this again to learn
// what a file should hold. The generator fills whole 32-bit words, so the buffer is rounded up and
// then cut: 377 bytes become 380 and then 377 again. A size of 0 gives an empty array.
QByteArray pseudoRandomBytes(qint64 size, const QString &seedText)
{
    QByteArray bytes(int((size + 3) / 4 * 4), Qt::Uninitialized);
    QRandomGenerator generator(qHash(seedText));
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    bytes.truncate(int(size));
    return bytes;
}

QString adding(const QString &name)
{
    return QStringLiteral("Adding ") + name + QStringLiteral(" to output stream\n");
}

// The rows are built before the test has its temporary folder, so {out} stays in the text until
// the test fills it in. A reason may carry {partial} in the same way.
QString failure(const QString &reason)
{
    return QStringLiteral("Failed to concatenate {out} - ") + reason + QStringLiteral("\n");
}

const QString completed = QStringLiteral("Completed concatenation: {out}\n");

// Takes an errno value and asks the running system for the words, since they differ from one C
// library to another.
QString systemReason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// What the system says when a folder is opened as a file to write.
// Also what removing a folder as a file, or renaming a file onto a folder, gives:
// the same refusal on both systems.
QString folderOpenedForWritingReason()
{
#ifdef Q_OS_WIN
    // Qt words it as the system does, with its full stop, where MinGW's
    // system_category() drops it.
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the call makes the buffer itself and expects the address of the
    // pointer, hence the cast here and the LocalFree() below. IGNORE_INSERTS leaves placeholders
    // in the text alone, as no arguments are passed for them.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, ERROR_ACCESS_DENIED, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // System messages end in a line break, which trimmed() takes off.
    const QString reason = QString::fromWCharArray(text).trimmed();
    LocalFree(text);
    return reason;
#else
    return systemReason(EISDIR);
#endif
}

#ifdef Q_OS_UNIX
// Lowers this process's file-size limit, past which the kernel refuses a write as a
// full card does, and puts it back when it goes.
class FileSizeLimit
{
public:
    // The signal is ignored before the limit goes down. Its default action would end the whole
    // process at the first write past the limit; ignored, it lets the write fail with EFBIG, the
    // reason the test looks for.
    explicit FileSizeLimit(rlim_t bytes)
        : previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
        // again, so the destructor could not undo that.
        const rlimit lowered{bytes, previous.rlim_max};
        active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler does, so no write can meet the low limit
        // while the default action is in force.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    // False if the system refused the lower limit. The test then fails at once instead of later,
    // on a join that went through.
    bool isActive() const { return active; }

private:
    void (*const previousHandler)(int);
    rlimit previous{};
    bool active = false;
};
#endif

} // namespace

class TestConcatenate : public QObject
{
    Q_OBJECT

private slots:
    void joinsOrFails_data();
    void joinsOrFails();
    void joinsLargeSegmentsUnderAnyName();
    void joinedFileDatedLikeItsLastSegment();
    void writeFailureGivesSystemReason();
    void stopsWhenInterrupted_data();
    void stopsWhenInterrupted();

private:
    void runToEnd(Concatenate &worker);

    // Filled through queued connections, so only the test's own thread writes to it, although the
    // signals come from the worker's.
    QStringList events;
};

// Records what the window sees: the messages and the final signal through
// queued connections, in arrival order; a failure's line comes before its signal.
void TestConcatenate::runToEnd(Concatenate &worker)
{
    events.clear();
    connect(&worker, &Concatenate::concatenationMessage, this,
            [this](const QString &message) { events << message; }, Qt::QueuedConnection);
    // One signal makes two entries, its text and then the marker, so a row lists the failure line
    // followed by the marker.
    connect(&worker, &Concatenate::concatenationFailed, this,
            [this](const QString &failure) { events << failure << failed; },
            Qt::QueuedConnection);
    connect(&worker, &Concatenate::concatenationEnded, this, [this] { events << ended; },
            Qt::QueuedConnection);
    // The connections have to stand before this, or messages sent early by the new thread would be
    // lost.
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), 60000);
    // The thread can be finished while its last signals still wait in this object's queue. One
    // more round delivers them before the test compares.
    QCoreApplication::processEvents();
}

void TestConcatenate::joinsOrFails_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<SizeMap>("segments");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QStringList>("expectedEvents");
    QTest::addColumn<QStringList>("joined"); // the output holds these, one after another

    const QString a = QStringLiteral("cam0_logger_1_0.ts");
    const QString b = QStringLiteral("cam0_logger_1_1.ts");
    const QString c = QStringLiteral("cam0_logger_1_2.ts");

    QTest::newRow("two segments")
        << QStringList{a, b} << SizeMap{{a, 188}, {b, 376}} << 0
        << QStringList{adding(a), adding(b), completed, ended} << QStringList{a, b};
    QTest::newRow("one segment twice")
        << QStringList{a, a} << SizeMap{{a, 188}} << 0
        << QStringList{adding(a), adding(a), completed, ended} << QStringList{a, a};
    // An empty list ends without any message and without touching the earlier output, which the
    // test then compares with its old bytes.
    QTest::newRow("nothing to join")
        << QStringList() << SizeMap{{a, 188}} << int(OldOutput) << QStringList{ended}
        << QStringList();
    // The gap is noticed only after the first segment has been announced, so a partial file may
    // already exist. It has to go, and the old output has to stay.
    QTest::newRow("segment gone before the join")
        << QStringList{a, b, c} << SizeMap{{a, 188}, {c, 188}} << int(OldOutput)
        << QStringList{adding(a), failure(QStringLiteral("missing segment ") + b), failed}
        << QStringList();
    // An empty segment is announced like the others but adds nothing: 188 + 0 + 564 bytes make an
    // output of 752.
    QTest::newRow("segment turned empty")
        << QStringList{a, b, c} << SizeMap{{a, 188}, {b, 0}, {c, 564}} << 0
        << QStringList{adding(a), adding(b), adding(c), completed, ended} << QStringList{a, c};
    // Expected and received size agree here, yet an output without a single byte still counts as a
    // failure.
    QTest::newRow("only segment turned empty")
        << QStringList{a} << SizeMap{{a, 0}} << 0
        << QStringList{adding(a), failure(QStringLiteral("expected 0 bytes, got 0")), failed}
        << QStringList();
    // The old output is removed only after both segments were added, so it stays in place until
    // the new bytes are complete. The stale partial is replaced without a message.
    QTest::newRow("stale partial and old output replaced")
        << QStringList{a, b} << SizeMap{{a, 188}, {b, 377}} << int(StalePartial | OldOutput)
        << QStringList{adding(a), adding(b), QStringLiteral("Removing existing file: {out}\n"), completed, ended}
        << QStringList{a, b};
    // A folder under the partial's name can be neither removed nor opened for writing. Both
    // refusals are reported, and no segment is announced.
    QTest::newRow("partial cannot be created")
        << QStringList{a} << SizeMap{{a, 188}} << int(PartialIsFolder | OldOutput)
        << QStringList{QStringLiteral("Could not remove {partial}: ") + folderOpenedForWritingReason() + "\n",
                       failure(QStringLiteral("could not create {partial}: ") + folderOpenedForWritingReason()),
                       failed}
        << QStringList();
    // The segment has been added by then and only the last step fails. The partial file must be
    // cleared away all the same.
    QTest::newRow("rename fails")
        << QStringList{a} << SizeMap{{a, 188}} << int(OutputIsFolder)
        << QStringList{adding(a), failure(QStringLiteral("could not rename {partial}: ") + folderOpenedForWritingReason()), failed}
        << QStringList();
}

void TestConcatenate::joinsOrFails()
{
    QFETCH(QStringList, files);
    QFETCH(SizeMap, segments);
    QFETCH(int, setup);
    QFETCH(QStringList, expectedEvents);
    QFETCH(QStringList, joined);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folderPath = dir.path() + QLatin1Char('/');
    const QString outputPath = folderPath + outputName;
    const QString partialPath = outputPath + QStringLiteral(".partial");
    for (auto it = segments.cbegin(); it != segments.cend(); ++it)
        QVERIFY(writeFile(folderPath + it.key(), pseudoRandomBytes(it.value(), it.key())));
    const QByteArray oldOutput("an earlier join");
    if (setup & OldOutput)
        QVERIFY(writeFile(outputPath, oldOutput));
    if (setup & StalePartial)
        QVERIFY(writeFile(partialPath, pseudoRandomBytes(5000, partialPath)));
    if (setup & PartialIsFolder)
        QVERIFY(QDir().mkdir(partialPath));
    if (setup & OutputIsFolder)
        QVERIFY(QDir().mkdir(outputPath));
    // Taken after the setup, so it includes a stale partial or an old output. The expected listing
    // at the end is worked out from it.
    const QStringList before = QDir(folderPath).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

    Concatenate worker(files, folderPath, outputPath);
    runToEnd(worker);

    // Messages show paths with the system's own separators, so the placeholders are filled in the
    // same form.
    for (QString &event : expectedEvents) {
        event.replace(QStringLiteral("{out}"), QDir::toNativeSeparators(outputPath))
            .replace(QStringLiteral("{partial}"), QDir::toNativeSeparators(partialPath));
    }
    QCOMPARE(events, expectedEvents);

    // The segments must be unchanged whatever the outcome, since the join only reads them.
    for (auto it = segments.cbegin(); it != segments.cend(); ++it)
        QCOMPARE(readFile(folderPath + it.key()), pseudoRandomBytes(it.value(), it.key()));
    QCOMPARE(QFileInfo(partialPath).isDir(), bool(setup & PartialIsFolder));
    QCOMPARE(QFileInfo(outputPath).isDir(), bool(setup & OutputIsFolder));
    if (!joined.isEmpty()) {
        QByteArray expected;
        for (const QString &name : joined)
            expected += pseudoRandomBytes(segments.value(name), name);
        QCOMPARE(readFile(outputPath), expected);
    } else if (setup & OldOutput) {
        QCOMPARE(readFile(outputPath), oldOutput);
    }

    // A partial file goes, and an output is added if there was a join and none was there before.
    // In the row with a stale partial and an old output, four names become three.
    QStringList after = before;
    if (!(setup & PartialIsFolder))
        after.removeOne(partialPath.section(QLatin1Char('/'), -1));
    if (!joined.isEmpty() && !after.contains(outputName))
        after << outputName;
    // A name added above stands at the end, while entryList() gives its names sorted.
    after.sort();
    QCOMPARE(QDir(folderPath).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), after);
}

// Dated when the camera finished the run, before the joined file takes its name;
// and the time its first segment's recording began goes along to its MP4.
void TestConcatenate::joinedFileDatedLikeItsLastSegment()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folderPath = dir.path() + QLatin1Char('/');
    const QString outputPath = folderPath + outputName;
    const QString a = QStringLiteral("cam0_logger_1_0.ts");
    const QString b = QStringLiteral("cam0_logger_1_1.ts");
    // The last segment's access time lies a day after its end, so swapped dates would show, and it
    // differs in both from the first segment. The half seconds show whether fractions survive.
    const QDateTime firstEnd(QDate(2026, 5, 4), QTime(10, 0, 0, 500), Qt::UTC);
    const QDateTime lastRead(QDate(2026, 5, 5), QTime(8, 0), Qt::UTC);
    const QDateTime lastEnd(QDate(2026, 5, 4), QTime(10, 1, 0, 500), Qt::UTC);
    QVERIFY(writeFile(folderPath + a, pseudoRandomBytes(188 * 10, a)));
    QVERIFY(writeFile(folderPath + b, pseudoRandomBytes(188 * 20, b)));
    QVERIFY(setFileDates(folderPath + a, firstEnd.addSecs(60), firstEnd));
    QVERIFY(setFileDates(folderPath + b, lastRead, lastEnd));

    Concatenate worker({a, b}, folderPath, outputPath);
    // Starting values that differ from the expected ones, so a signal that never came cannot pass
    // for a good result.
    qint64 start = -1;
    QString refused = QStringLiteral("never said");
    connect(&worker, &Concatenate::joinedFileDated, this,
            [&](qint64 recordingStart, const QString &datesRefused) {
                events << QStringLiteral("dated");
                // Counted in nanoseconds since the epoch, hence the factor of 1000000 on the
                // milliseconds it is compared with.
                start = recordingStart;
                refused = datesRefused;
            },
            Qt::QueuedConnection);
    runToEnd(worker);

    // The date signal has to arrive after the completion message and before the final one, so
    // whoever waits for the end already has the dates.
    QCOMPARE(events, QStringList({adding(a), adding(b),
                                  QString(completed).replace(QStringLiteral("{out}"), QDir::toNativeSeparators(outputPath)),
                                  QStringLiteral("dated"), ended}));
    const FileDates joined = fileDatesOf(outputPath);
    QCOMPARE(joined.accessed, lastRead);
    QCOMPARE(joined.modified, lastEnd);
    // Made just now, the first segment has a birth after its end, if any; and bytes
    // without time stamps have no playing time, so its end is all that is known.
    QCOMPARE(start, firstEnd.toMSecsSinceEpoch() * 1000000);
    QCOMPARE(refused, QString());
}

void TestConcatenate::joinsLargeSegmentsUnderAnyName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Spaces and letters outside ASCII in the folder, a segment and the output would show a path
    // forced through a narrower encoding on its way.
    const QString folderPath = dir.path() + QStringLiteral("/Flug über Åre ø/");
    QVERIFY(QDir().mkdir(folderPath));
    // A short segment stands between two large ones, so bytes left in the copy buffer from the one
    // before would show in the result.
    const SizeMap segments{{QStringLiteral("cam1_logger_2_0.ts"), bigSize},
                           {QStringLiteral("Kamera Süd 1.ts"), 188 * 3},
                           {QStringLiteral("cam1_logger_2_2.ts"), 2 * bigSize}};
    // This list sets the order of the join, not the map, which sorts by name and would put
    // "Kamera" before "cam1".
    const QStringList files{QStringLiteral("cam1_logger_2_0.ts"), QStringLiteral("Kamera Süd 1.ts"),
                            QStringLiteral("cam1_logger_2_2.ts")};
    QByteArray expected;
    for (const QString &name : files) {
        const QByteArray bytes = pseudoRandomBytes(segments.value(name), name);
        QVERIFY(writeFile(folderPath + name, bytes));
        expected += bytes;
    }
    const QString outputPath = folderPath + QStringLiteral("Ausgabe ü 1.ts");

    Concatenate worker(files, folderPath, outputPath);
    runToEnd(worker);

    QCOMPARE(events, (QStringList{adding(files.at(0)), adding(files.at(1)), adding(files.at(2)),
                                  QStringLiteral("Completed concatenation: ") + QDir::toNativeSeparators(outputPath)
                                      + QStringLiteral("\n"),
                                  ended}));
    QVERIFY(readFile(outputPath) == expected);
    QVERIFY(!QFileInfo::exists(outputPath + QStringLiteral(".partial")));
}

void TestConcatenate::writeFailureGivesSystemReason()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a per-process file-size limit");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folderPath = dir.path() + QLatin1Char('/');
    const QString outputPath = folderPath + outputName;
    const QString partialPath = outputPath + QStringLiteral(".partial");
    const QStringList files{QStringLiteral("cam0_logger_4_0.ts"), QStringLiteral("cam0_logger_4_1.ts"),
                            QStringLiteral("cam0_logger_4_2.ts")};
    // Three segments of 65536 bytes meet a limit of 102400. The first fits, the second has room
    // for 36864 bytes, and the third is never announced.
    for (const QString &name : files)
        QVERIFY(writeFile(folderPath + name, pseudoRandomBytes(64 * 1024, name)));
    const QByteArray oldOutput("an earlier join");
    QVERIFY(writeFile(outputPath, oldOutput));

    Concatenate worker(files, folderPath, outputPath);
    {
        // The second segment crosses the limit part of the way in.
        const FileSizeLimit limit(100 * 1024);
        // The limit holds for the whole process and so reaches the worker's thread. The segments
        // are written before this block, and the results are read back after it, once the old
        // limit is in force again.
        QVERIFY(limit.isActive());
        runToEnd(worker);
    }

    QCOMPARE(events, (QStringList{adding(files.at(0)), adding(files.at(1)),
                                  QStringLiteral("Failed to concatenate ") + QDir::toNativeSeparators(outputPath)
                                      + QStringLiteral(" - could not write ") + QDir::toNativeSeparators(partialPath)
                                      + QStringLiteral(": ") + systemReason(EFBIG) + QStringLiteral("\n"),
                                  failed}));
    QVERIFY(!QFileInfo::exists(partialPath));
    QCOMPARE(readFile(outputPath), oldOutput);
#endif
}

void TestConcatenate::stopsWhenInterrupted_data()
{
    QTest::addColumn<QString>("stopOn"); // the run stops when this is announced
    QTest::addColumn<QStringList>("expectedEvents");

    const QString small = QStringLiteral("cam2_logger_3_0.ts");
    const QString big = QStringLiteral("cam2_logger_3_1.ts");
    // The stop comes while the small segment is being announced, yet the failure names the next
    // one: so short a segment is not broken off.
    QTest::newRow("between segments")
        << small << QStringList{adding(small), failure(QStringLiteral("stopped before ") + big), failed};
    // The big segment takes more than one filling of the copy buffer, so the stop is noticed part
    // of the way through and the third segment is never announced.
    QTest::newRow("within a segment")
        << big
        << QStringList{adding(small), adding(big),
                       failure(QStringLiteral("stopped while adding ") + big), failed};
}

void TestConcatenate::stopsWhenInterrupted()
{
    QFETCH(QString, stopOn);
    QFETCH(QStringList, expectedEvents);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folderPath = dir.path() + QLatin1Char('/');
    const QString outputPath = folderPath + outputName;
    const SizeMap segments{{QStringLiteral("cam2_logger_3_0.ts"), 188},
                           {QStringLiteral("cam2_logger_3_1.ts"), bigSize},
                           {QStringLiteral("cam2_logger_3_2.ts"), 188}};
    for (auto it = segments.cbegin(); it != segments.cend(); ++it)
        QVERIFY(writeFile(folderPath + it.key(), pseudoRandomBytes(it.value(), it.key())));
    const QByteArray oldOutput("an earlier join");
    QVERIFY(writeFile(outputPath, oldOutput));

    StopGuard stop;
    // keys() gives the names sorted, which here is the order 3_0, 3_1, 3_2 that the rows count on.
    // The guard is declared first, so it outlives the worker that holds its address.
    Concatenate worker(segments.keys(), folderPath, outputPath, &stop);
    // Direct, so the stop is there on the worker's thread before it reads on.
    connect(&worker, &Concatenate::concatenationMessage, this,
            [&stop, stopOn](const QString &message) {
                // Runs on the worker's thread, so stop() is called here from a thread other than
                // the one that made the guard.
                if (message == adding(stopOn))
                    stop.stop();
            },
            Qt::DirectConnection);
    runToEnd(worker);

    for (QString &event : expectedEvents)
        event.replace(QStringLiteral("{out}"), QDir::toNativeSeparators(outputPath));
    QCOMPARE(events, expectedEvents);
    QCOMPARE(readFile(outputPath), oldOutput);
    QVERIFY(!QFileInfo::exists(outputPath + QStringLiteral(".partial")));
    for (auto it = segments.cbegin(); it != segments.cend(); ++it)
        QCOMPARE(readFile(folderPath + it.key()), pseudoRandomBytes(it.value(), it.key()));
}

QTEST_GUILESS_MAIN(TestConcatenate)
#include "tst_concatenate.moc"
