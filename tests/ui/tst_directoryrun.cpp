#include "convert/wavcheck.h"
#include "runfixture.h"
#include "support/mediafixtures.h"
#include "support/modalboxes.h"
#include "support/scopedvariable.h"
#include "support/scratchcard.h"
#include "support/standintools.h"
#include "app/startup.h"
#include "runlog/runlog.h"
#include "folder/folderidentity.h"
#include "run/directoryrun.h"
#include "ui/mainwindow.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QMenu>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace runfixture;

namespace {
// Heads the log of each run. The exact log comparisons begin with it, and secondRunStartsClean()
// finds the start of the latest run by its last occurrence.
const QString hyphenLine = QStringLiteral("----------------------------------------------------------------------\n");

// The name of the lock a run on folder takes.
QString lockFileNameOf(const QString &folder)
{
    // The name comes from the identity of the folder and not from its path, so a link, a trailing
    // slash or a second mount of the same folder leads to the same lock.
    const FolderIdentity identity = FolderIdentity::of(QFile::encodeName(folder).toStdString());
    // Both numbers are written in hexadecimal: volume 2049 and file 255 give folder-801-ff.lock.
    // The tests that plant a lock depend on this matching the name the run looks for.
    return QStringLiteral("folder-%1-%2.lock")
        .arg(QString::number(identity.volume(), 16), QString::number(identity.file(), 16));
}

#ifndef Q_OS_WIN
// This user's folder of VELMOR's own in temporary, used without a home folder.
QString fallbackIn(const QString &temporary)
{
    // The user id keeps the users of one temporary folder apart: user 1000 with /tmp gets
    // /tmp/velmor-1000.
    return temporary + QStringLiteral("/velmor-") + QString::number(getuid());
}

// A folder another user has made, with everyone allowed to write in it.
bool makeOthersFolder(const QString &folder)
{
    // chmod() and chown() take the bytes of the file system's encoding, not a QString.
    const QByteArray name = QFile::encodeName(folder);
    // The mode is set by chmod() because the umask may have narrowed what mkpath() made. Giving a
    // folder away needs the superuser, so for an ordinary user the chown() fails and the result is
    // false, which the caller turns into a skip.
    return QDir().mkpath(folder) && chmod(name.constData(), 0777) == 0 && chown(name.constData(), 65534, 65534) == 0;
}

// A file of another user's, with its time set days back.
bool makeOthersFile(const QString &path, const QByteArray &content, int ageDays)
{
    // The steps run in order and the first that fails makes the result false. setFileTime() works
    // only on an open file, so it is called before the file object goes out of scope. An age of 0
    // days means the present time.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && file.setFileTime(QDateTime::currentDateTime().addDays(-ageDays), QFileDevice::FileModificationTime)
        && chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}
#endif

// Everything in a folder, hidden entries too, by name.
QStringList entriesOf(const QString &folder)
{
    // Without QDir::Hidden a leftover whose name starts with a dot would go unnoticed by the
    // comparisons made with this list.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // QDir sorts without regard to letter case, while QStringList::sort() compares the characters
    // themselves. That is also the order of the keys of a QMap, with which
    // folderGoneDuringConversion() compares this list.
    names.sort();
    return names;
}

#ifdef Q_OS_LINUX
// One folder bind-mounted on another, in a mount namespace of this process's
// own: the mount goes with the process, however the test ends.
class BindMount
{
public:
    // A failure here does not end the test by itself: mounted stays false, failure says which call
    // was refused and why, and the test decides to skip.
    BindMount(const QString &folder, const QString &mountPoint)
        : mountPoint(QFile::encodeName(mountPoint))
    {
        // Needs a privilege that ordinary users lack, hence the failure path. The process does not
        // return to its old namespace afterwards, so tests that run later in it stay in the new
        // one, with this mount taken away by the destructor.
        if (unshare(CLONE_NEWNS) != 0) {
            failure = QStringLiteral("unshare: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        // Nothing mounted here may reach the namespace the process came from.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount(QFile::encodeName(folder).constData(), this->mountPoint.constData(), nullptr, MS_BIND, nullptr)
                != 0) {
            // Stands for either of the two mount() calls, since the second is made only after the
            // first has worked. errno is read at once, before another call can change it.
            failure = QStringLiteral("mount: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        // Set last, so the destructor unmounts only what was really mounted.
        mounted = true;
    }
    // Runs when the test function returns, which is before cleanup() removes the scratch folder. A
    // mount still in place then would stand in the way of deleting the mount point.
    ~BindMount()
    {
        // MNT_DETACH takes the mount out of the tree even while something still has a file open in
        // it, where a plain unmount would be refused as busy.
        if (mounted)
            umount2(mountPoint.constData(), MNT_DETACH);
    }
    // A copy would unmount the same mount point a second time.
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    // Read by the test after construction: while this is false nothing is mounted, and failure
    // holds the system's reason.
    bool mounted = false;
    QString failure;

private:
    // Kept in the encoded form that mount() and umount2() take, because the destructor needs it
    // again.
    QByteArray mountPoint;
};
#endif
} // namespace

// Qt Test runs the private slots in the order they are declared, calls init() and cleanup() around
// each row of a test, and takes the rows from the slot of the same name with _data added. What a
// test puts in scratch, card and toolsDir therefore lasts for one row only.
class TestDirectoryRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unsplitRecordingAndAudio();
    void twoSourcesOneOutput_data();
    void twoSourcesOneOutput();
    void emptyFolderFieldIsRefused();
    void vanishedFolderIsNoSuccess();
    void listingRules();
    void keptLogOpensFromTheLogView();
    void filesNotPassedOverInSilence();
    void flightCamAudioDropsVideoAudio_data();
    void flightCamAudioDropsVideoAudio();
    void overwrite_data();
    void overwrite();
    void fullyAutomaticTickedDuringRun();
    void filesOpenElsewhere_data();
    void filesOpenElsewhere();
    void missingToolIsReportedOncePerRun();
    void outputsAreJudged_data();
    void outputsAreJudged();
    void wavMissingSamplesIsRejected();
    void leftoverPartialThatCannotBeRemoved();
    void sourceChangedDuringConversion_data();
    void sourceChangedDuringConversion();
    void twoWindowsOnOneFolder_data();
    void twoWindowsOnOneFolder();
    void lockThatCannotBeTakenIsNoted();
    void noHomeFolder();
    void sharedTemporaryFolderIsNotTaken_data();
    void sharedTemporaryFolderIsNotTaken();
    void lockNamingNoOwnerIsTakenOver_data();
    void lockNamingNoOwnerIsTakenOver();
    void folderGoneDuringConversion_data();
    void folderGoneDuringConversion();
    void secondRunStartsClean();

public slots:
    // Public, because Qt Test would run a private slot as a test, yet still a slot, because
    // QDesktopServices calls it by its name.
    void openedUrl(const QUrl &url);

private:
    void useStandIn(const QString &script);

    // Outlives a single test, unlike the scratch folder, so the test that reads it clears it
    // first.
    QList<QUrl> openedUrls;

    QString realFfmpeg;
    // Optional so that init() can build a new one for each row and cleanup() can destroy it at a
    // known moment, before the next row starts.
    std::optional<ScratchCard> scratch;
    QString card;     // the folder being converted
    QString toolsDir; // stand-in tools, searched first
};

// Runs once before the first test. When it fails, Qt Test runs none of the test functions, so a
// machine without ffmpeg gives one plain message in place of many puzzling failures.
void TestDirectoryRun::initTestCase()
{
    realFfmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QVERIFY2(!realFfmpeg.isEmpty(), "these tests need the real ffmpeg on PATH");
}

void TestDirectoryRun::init()
{
    // The space in the name means that each path handed to a tool or written to the log on the way
    // holds one. twoWindowsOnOneFolder_data() repeats this name, so the two must change together.
    scratch.emplace(QStringLiteral("my card"), true);
    QVERIFY(scratch->isValid());
    card = scratch->card();
    toolsDir = scratch->tools();
}

// Qt Test calls this after a failed or skipped row too, so no row leaves its card to the next.
void TestDirectoryRun::cleanup()
{
    scratch.reset();
}

// Puts a script in the tools folder under the name of the tool. It has an effect only on a run
// started with toolsDir on PATH. A later call replaces the earlier script, as
// secondRunStartsClean() needs.
void TestDirectoryRun::useStandIn(const QString &script)
{
    QVERIFY(!installStandInTool(toolsDir, script).isEmpty());
}

// The plain good case with the real ffmpeg: one recording and two raw audio files, with the whole
// log compared and the outputs probed.
void TestDirectoryRun::unsplitRecordingAndAudio()
{
    const QString ts = card + QStringLiteral("/cam0_12.ts");
    QVERIFY(makeTransportStream(ts, 3.0));
    QVERIFY(makeRawAudio(card + QStringLiteral("/audio1.raw"), 1.5));
    QVERIFY(makeRawAudio(card + QStringLiteral("/AUDIO2.RAW"), 0.7));
    // A sample takes two bytes, so the added byte leaves half a sample at the end: 0.7 s at 16000
    // samples a second is 22400 bytes, which become 22401. Such a file must still convert without
    // an error.
    QVERIFY(writeFile(card + QStringLiteral("/AUDIO2.RAW"), readFile(card + QStringLiteral("/AUDIO2.RAW")) + "x"));

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);

    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    // The log is compared as a whole, so a single extra note or warning fails the test. It also
    // fixes the order of the work, recordings before raw audio. The line that tells where the log
    // is kept is not part of logOf(); tests that need it read fullLogOf().
    QCOMPARE(logOf(window), hyphenLine
             + QStringLiteral("Processing directory: ") + shown(card) + QStringLiteral("\n"
               "\n*** Converting ts files to mp4 ***\n"
               "Converting cam0_12.ts to mp4\n"
               "\n*** Converting raw files to wav ***\n"
               "Converting audio1.raw to wav\n"
               "Converting AUDIO2.RAW to wav\n"
               "\nProcessing completed with no errors\n"));
    // An output is written under a name ending in .partial and renamed once it has passed its
    // checks, so none may be left after a finished run.
    QCOMPARE(partialsIn(card), QStringList());

    const MediaInfo source = probeMedia(ts);
    const MediaInfo mp4 = probeMedia(card + QStringLiteral("/cam0_12.mp4"));
    QVERIFY(mp4.formatName.contains(QLatin1String("mp4")));
    // Copied, not re-encoded: the video keeps its codec and every stream is there.
    QCOMPARE(mp4.streamKinds, source.streamKinds);
    // Only the first stream, the video, is held to its codec. For the others the comparison of the
    // stream kinds has to do.
    QCOMPARE(mp4.codecNames.first(), source.codecNames.first());
    // The two containers count their length slightly differently, so a tenth of a second is
    // allowed. The message gives both lengths when that is exceeded.
    QVERIFY2(qAbs(mp4.seconds - source.seconds) < 0.1,
             qPrintable(QStringLiteral("%1 s from %2 s").arg(mp4.seconds).arg(source.seconds)));

    // The loop goes over base names, because the WAV keeps the letter case of its source's name
    // but always gets a lower-case extension: AUDIO2.RAW becomes AUDIO2.wav.
    for (const QString &name : {QStringLiteral("audio1"), QStringLiteral("AUDIO2")}) {
        const QString wav = card + QLatin1Char('/') + name + QStringLiteral(".wav");
        const MediaInfo info = probeMedia(wav);
        // Raw audio has no header, so the format in the WAV comes from what the tool was told. A
        // wrong rate or channel count would play at the wrong speed and yet give no error.
        QCOMPARE(info.codecNames, QStringList{QStringLiteral("pcm_s16le")});
        QCOMPARE(info.sampleRate, 16000);
        QCOMPARE(info.channels, 1);
        const QString raw = card + QLatin1Char('/') + name + (name == QLatin1String("AUDIO2") ? ".RAW" : ".raw");
        // Checked against the size of the raw file as it is on disk, the odd byte of AUDIO2.RAW
        // included, so audio lost on the way is noticed even when the header is in order.
        QCOMPARE(wavDataChunkBytes(wav), expectedWavDataBytes(QFileInfo(raw).size()));
    }
}

// A run without a folder is refused before it begins: the log stays empty, without even the line
// of hyphens, the status stays Idle and the button can be pressed again at once.
void TestDirectoryRun::emptyFolderFieldIsRefused()
{
    MainWindow window;
    window.show();
    // Must exist before the click. The box is modal, so click() does not return until something
    // has answered it.
    ModalBoxAnswerer answerer({QMessageBox::Ok});
    child<QPushButton>(window, "startButton")->click();

    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.first().title, QStringLiteral("Directory Selection"));
    QCOMPARE(answerer.seen.first().text, QStringLiteral("Directory not specified"));
    QCOMPARE(logOf(window), QString());
    QCOMPARE(statusOf(window), QStringLiteral("Idle"));
    QVERIFY(child<QPushButton>(window, "startButton")->isEnabled());
}

// A folder that cannot be listed looks much like one with nothing to convert. The run must tell
// the two apart and count the first as a failure. No tool is needed, since no conversion starts.
void TestDirectoryRun::vanishedFolderIsNoSuccess()
{
    MainWindow window;
    window.show();
    // The card was pulled out after it was chosen.
    const QString gone = card + QStringLiteral("/pulled out");
    RUN_FOLDER(window, gone);

    QVERIFY2(logOf(window).contains(QStringLiteral("ERROR: the folder ") + shown(gone)
                                    + QStringLiteral(" cannot be read - nothing in it was converted.\n")),
             qPrintable(logOf(window)));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
}

// Fixes which names count as recordings, what their outputs are called, and which of the other
// names are worth a warning.
void TestDirectoryRun::listingRules()
{
    // In turn: an upper-case extension, an upper-case name, a second dot, no underscore, two
    // underscores, another extension and a hidden file. The first three are recordings, the next
    // two earn a warning and the last two are passed over.
    for (const QString &name : {"cam1_7.TS", "CAM0_9.ts", "cam1_8.x.ts", "clip.ts", "my_clip_1.ts",
                                "cam2_3.ts.bak", ".cam2_4.ts"})
        QVERIFY(writeFile(card + QLatin1Char('/') + name, QByteArray(188, 'G')));
    // A folder with the name of a recording must not be handed to the tool.
    QVERIFY(QDir(card).mkdir(QStringLiteral("cam2_5.ts")));
    useStandIn(fakeTool(QStringLiteral("copy")));

    MainWindow window;
    window.show();
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });

    // Only the lines that announce a conversion are gathered, so the comparison below covers both
    // which files were converted and in what order.
    QStringList converted;
    for (const QString &line : logOf(window).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Converting ")))
            converted << line;
    }
    QCOMPARE(converted, (QStringList{"Converting CAM0_9.ts to mp4", "Converting cam1_7.TS to mp4",
                                     "Converting cam1_8.x.ts to mp4"}));
    // The output's name ends at the first dot of the source's name: cam1_8.x.ts gives cam1_8.mp4
    // and not cam1_8.x.mp4. Two sources can meet in one output that way, which
    // twoSourcesOneOutput() covers.
    for (const QString &mp4 : {"CAM0_9.mp4", "cam1_7.mp4", "cam1_8.mp4"})
        QVERIFY2(QFile::exists(card + QLatin1Char('/') + mp4), qPrintable(mp4));
    // Three and no more, so none of the other names was converted without a line in the log.
    QCOMPARE(QDir(card).entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 3);
    // A transport stream left unconverted is said so, and is no success.
    const QString log = logOf(window);
    for (const QString &name : {"clip.ts", "my_clip_1.ts"})
        QVERIFY2(log.contains(QStringLiteral("WARNING: ") + name
                              + QStringLiteral(" is named neither as a segment nor as a recording (a recording's name "
                                               "has one underscore, as cam0_12.ts) - it was not converted and is left "
                                               "as it is\n")),
                 qPrintable(log));
    // One failure each for clip.ts and my_clip_1.ts. The .bak file, the hidden file and the folder
    // add nothing to the count.
    QCOMPARE(statusOf(window), QStringLiteral("2 Failures!"));
}

// Notes the address and starts no program, so the test can compare what would have been opened.
void TestDirectoryRun::openedUrl(const QUrl &url)
{
    openedUrls << url;
}

// The log view's menu opens the latest run's kept log, and the folder that keeps
// the logs, once a run has begun its log.
void TestDirectoryRun::keptLogOpensFromTheLogView()
{
    // The handler is set for the whole process and the slot is found by the text "openedUrl", so
    // renaming the slot means changing this string as well. Without a handler the triggers below
    // would start real programs.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedUrl");
    openedUrls.clear();
    MainWindow window;
    window.show();
    auto *const view = child<QTextBrowser>(window, "logBrowser");
    // Asks for the menu as a right click would and looks it up among the children of the view. A
    // missing menu gives a pair of null pointers, which the callers check before they use the
    // actions.
    const auto menuActions = [view] {
        emit view->customContextMenuRequested(QPoint(5, 5));
        QMenu *const menu = view->findChildren<QMenu *>().value(0);
        return menu ? QPair<QAction *, QAction *>(menu->findChild<QAction *>("openRunLogAction"),
                                                  menu->findChild<QAction *>("showRunLogFolderAction"))
                    : QPair<QAction *, QAction *>();
    };
    // Before the first run there is no log to open, so both entries must be there but disabled.
    const auto before = menuActions();
    QVERIFY(before.first && before.second);
    QVERIFY(!before.first->isEnabled() && !before.second->isEnabled());
    view->findChild<QMenu *>()->close();
    // The old menu has to be gone before the next request. Otherwise the lookup could return it
    // again, with the disabled actions from before the run.
    QTRY_VERIFY(view->findChildren<QMenu *>().isEmpty());

    // The card is empty, which is enough: a run keeps its log even when there is nothing to
    // convert.
    RUN_FOLDER(window, card);
    // The path is taken from the run's own note, so the test compares the menu with what the user
    // was told and need not know where logs are kept.
    const QRegularExpression kept(QStringLiteral("NOTE: this run's log is kept in ([^\n]+)\n"));
    // The log shows the path in the system's own notation, while the file addresses compared at
    // the end are built from forward slashes.
    const QString log = QDir::fromNativeSeparators(kept.match(fullLogOf(window)).captured(1));
    QVERIFY(QFileInfo(log).isFile());
    const auto after = menuActions();
    QVERIFY(after.first && after.second);
    QVERIFY(after.first->isEnabled() && after.second->isEnabled());
    after.first->trigger();
    after.second->trigger();
    // Taken back before the comparison, so that a failed comparison does not leave the handler in
    // place for the tests after it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // The order is that of the two triggers: the log file itself, then the folder that holds it.
    QCOMPARE(openedUrls, (QList<QUrl>{QUrl::fromLocalFile(log), QUrl::fromLocalFile(QFileInfo(log).absolutePath())}));
}

// Pipes, links to them, segments of a camera the units lack, names that are no
// text: each is named with its reason, counts, and holds up nothing.
void TestDirectoryRun::filesNotPassedOverInSilence()
{
#ifdef Q_OS_WIN
    QSKIP("pipes, and names that are no text, are files of POSIX systems");
#else
    // The paths are put together as bytes, because one of the names below may have no faithful
    // form as a QString.
    const QByteArray folder = QFile::encodeName(card) + '/';
    // Opening a pipe for reading waits until somebody writes to it, so a run that tried to read
    // this one would hang here and never reach its verdict.
    QCOMPARE(::mkfifo((folder + "cam1_7.ts").constData(), 0600), 0);
    // The target of the two links below. Its own name looks like neither a recording nor raw
    // audio, so it gets no warning of its own.
    QCOMPARE(::mkfifo((folder + "fifo").constData(), 0600), 0);
    // The link target is relative, so it resolves inside the card. The run has to judge what the
    // link leads to, since the link's own name looks like a proper recording.
    QCOMPARE(::symlink("fifo", (folder + "cam1_6.ts").constData()), 0);
    QCOMPARE(::symlink("fifo", (folder + "audio1.raw").constData()), 0);
    // The byte 0xE9 followed by a dot is not valid UTF-8, while a single-byte encoding such as
    // Latin-1 reads it as a letter. Whether the name is text therefore depends on the system's
    // encoding.
    const QByteArray oddName = folder + "cam0_\xe9.ts";
    // Opened only to create the file, which stays empty.
    const int odd = ::open(oddName.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(odd >= 0);
    ::close(odd);
    // A name that comes back changed from decoding and encoding could not be opened through Qt.
    // The expected warnings and the failure count depend on this result.
    const bool oddIsText = QFile::encodeName(QFile::decodeName(oddName)) == oddName;
    // Named like a segment, but of camera 3, while the units have cameras 0 to 2.
    QVERIFY(writeFile(card + QStringLiteral("/cam3_logger_12_0.ts"), QByteArray(188, 'G')));
    // An ordinary recording among the odd ones, to show that they do not stop the rest of the run.
    QVERIFY(writeFile(card + QStringLiteral("/cam0_1.ts"), QByteArray(188 * 10, 'G')));
    useStandIn(fakeTool(QStringLiteral("copy")));

    MainWindow window;
    window.show();
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });
    const QString log = logOf(window);

    const QString special = QStringLiteral(" is no regular file (a pipe, a device or a link to one), so it was not "
                                           "read - it is left as it is\n");
    QStringList warnings{QStringLiteral("WARNING: audio1.raw") + special, QStringLiteral("WARNING: cam1_6.ts") + special,
                         QStringLiteral("WARNING: cam1_7.ts") + special,
                         QStringLiteral("WARNING: cam3_logger_12_0.ts looks like a segment of camera 3, but the units "
                                        "have cameras 0 to 2 only - it was not joined and is left as it is\n")};
    // The log spells the unreadable byte out as the four characters \xe9, so the user can still
    // tell which file is meant.
    if (!oddIsText)
        warnings << QStringLiteral("WARNING: cam0_\\xe9.ts has a name that is not text in this system's encoding, so "
                                   "it cannot be opened - rename it and run again\n");
    for (const QString &warning : qAsConst(warnings))
        QVERIFY2(log.contains(warning), qPrintable(warning + QStringLiteral(" not in:\n") + log));
    QVERIFY(log.contains(QStringLiteral("Converting cam0_1.ts to mp4\n")));
    QVERIFY(QFile::exists(card + QStringLiteral("/cam0_1.mp4")));
    // Each warning counts as a failure. Where the odd name is text, the file is an ordinary
    // recording of 0 bytes that fails to convert, so the total is the same: 5 warnings, or 4
    // warnings and 1 failed conversion.
    QCOMPARE(statusOf(window), QStringLiteral("%1 Failures!").arg(warnings.size() + (oddIsText ? 1 : 0)));
#endif
}

// The second row has the same name in other letter case, which must not be recognised: the videos
// then keep their sound.
void TestDirectoryRun::flightCamAudioDropsVideoAudio_data()
{
    QTest::addColumn<QString>("wavName");
    QTest::addColumn<bool>("audioKept");
    QTest::newRow("flight_cam wav") << "audio_flight_cam_1.wav" << false;
    QTest::newRow("the name test is case-sensitive") << "Audio_Flight_Cam_1.wav" << true;
}

// A WAV with a certain name in the folder makes the run leave the sound out of the videos it
// converts. Both the tool's arguments and the finished MP4s are checked, the latter made by the
// real ffmpeg.
void TestDirectoryRun::flightCamAudioDropsVideoAudio()
{
    QFETCH(QString, wavName);
    QFETCH(bool, audioKept);

    QVERIFY(makeTransportStream(card + QStringLiteral("/cam0_12.ts"), 2.0));
    QVERIFY(makeTransportStream(card + QStringLiteral("/cam1_12.ts"), 2.0));
    // Four bytes are no usable WAV. Only the name of the file decides, so the content does not
    // matter.
    QVERIFY(writeFile(card + QLatin1Char('/') + wavName, "RIFF"));

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);

    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    // Two recordings of different cameras, because the one WAV has to affect every video of the
    // folder.
    QCOMPARE(window.run().runState.videoJobs.size(), 2);
    for (const Job &job : qAsConst(window.run().runState.videoJobs)) {
        // With the recording's creation time, made just now.
        QCOMPARE(job.arguments.size(), audioKept ? 11 : 12);
        // The switch -an tells ffmpeg to write no audio and is the one extra argument, 12 in place
        // of 11. The test ties it to index 6, so reordering the arguments means changing this
        // number too.
        QCOMPARE(job.arguments.at(6) == QLatin1String("-an"), !audioKept);
        const MediaInfo mp4 = probeMedia(card + QLatin1Char('/') + QFileInfo(job.inputFile).baseName() + ".mp4");
        QCOMPARE(mp4.streamKinds.contains(QStringLiteral("audio")), audioKept);
        // Guards against an MP4 that passes the check for missing sound because it holds nothing
        // at all.
        QVERIFY(mp4.streamKinds.contains(QStringLiteral("video")));
    }
}

// Each row has two sources whose outputs would have the same name. The first one listed gets the
// output; the second must be refused.
void TestDirectoryRun::twoSourcesOneOutput_data()
{
    QTest::addColumn<QString>("first");  // in the folder's order
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("output");

    QTest::newRow("a second dot") << "cam0_15.ts" << "cam0_15.x.ts" << "cam0_15.mp4";
    QTest::newRow("letter case") << "cam0_15.TS" << "cam0_15.ts" << "cam0_15.mp4";
    QTest::newRow("raw audio, letter case") << "audio1.RAW" << "audio1.raw" << "audio1.wav";
}

// One output never holds two recordings, whatever file system the card was copied to.
void TestDirectoryRun::twoSourcesOneOutput()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, output);
#ifdef Q_OS_WIN
    if (first.compare(second, Qt::CaseInsensitive) == 0)
        QSKIP("Windows has no two names that differ only in letter case");
#endif
    const bool audio = output.endsWith(QLatin1String(".wav"));
    // The two sources differ in length, 1 s and 2 s, so the length of the output tells which of
    // them it was made from.
    for (const QString &name : {first, second}) {
        const QString path = card + QLatin1Char('/') + name;
        QVERIFY(audio ? makeRawAudio(path, name == first ? 1.0 : 2.0) : makeTransportStream(path, name == first ? 1.0 : 2.0));
    }
    // The expected messages depend on which file is met first. Names that differ only in letter
    // case can be listed either way round, so the row is skipped where the order is not the one it
    // describes.
    const QStringList listed = QDir(card).entryList(QDir::Files);
    if (listed != QStringList({first, second}))
        QSKIP("the folder lists the two names the other way round here");

    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    const QString log = logOf(window);

    // The message names both sources and the output, so the user knows which file to rename.
    QVERIFY2(log.contains(QStringLiteral("Failed to convert ") + second + QStringLiteral(" - its output would be ")
                          + output + QStringLiteral(", which ") + first
                          + QStringLiteral(" makes - one file cannot hold two recordings, so it was left as it is\n")),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Converting ") + first + QStringLiteral(" to ")));
    QVERIFY(!log.contains(QStringLiteral("Converting ") + second + QStringLiteral(" to ")));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    // About 1 s means the output still holds the first source. An output overwritten by the second
    // would be about 2 s long.
    const MediaInfo made = probeMedia(card + QLatin1Char('/') + output);
    QVERIFY2(qAbs(made.seconds - 1.0) < 0.2, qPrintable(QString::number(made.seconds)));
    // The two sources and the one output: nothing was deleted and no second output was made under
    // some other name.
    QCOMPARE(QDir(card).entryList(QDir::Files).size(), 3);
}

// The rows combine what stands under the MP4's name, how the permission is given, and how the
// conversion ends. The old file may go only when permission was given and the new one is good.
void TestDirectoryRun::overwrite_data()
{
    QTest::addColumn<QString>("existing");  // "file" or "folder" under the MP4's name
    QTest::addColumn<bool>("fullyAutomatic");
    QTest::addColumn<int>("answer");        // to the overwrite question
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("convert");   // what the stand-in does for the conversion
    QTest::addColumn<bool>("converted");    // a new MP4 replaced the old one
    QTest::addColumn<QString>("status");

    QTest::newRow("declined") << "file" << false << int(QMessageBox::No) << true << "copy" << false << "Successful!";
    QTest::newRow("agreed") << "file" << false << int(QMessageBox::Yes) << true << "copy" << true << "Successful!";
    // The answer No is prepared here but must never be used. A conversion that goes ahead shows
    // that the question was not asked.
    QTest::newRow("fully automatic") << "file" << true << int(QMessageBox::No) << false << "copy" << true
                                     << "Successful!";
    // The old MP4 stays until a new one has passed its checks.
    QTest::newRow("agreed, its conversion writes nothing")
        << "file" << false << int(QMessageBox::Yes) << true << "exit 1" << false << "1 Failures!";
    QTest::newRow("fully automatic, its conversion writes nothing")
        << "file" << true << int(QMessageBox::No) << false << "exit 1" << false << "1 Failures!";
    // The source has 1880 bytes, so 40% are 752. Here there is a new file, but it fails its checks
    // and must not replace the old one.
    QTest::newRow("fully automatic, its conversion is cut short")
        << "file" << true << int(QMessageBox::No) << false << "copy 40%" << false << "1 Failures!";
    // A folder cannot be deleted as a file, which gives a removal that fails on each system
    // without changing any permissions.
    QTest::newRow("cannot be removed") << "folder" << false << int(QMessageBox::Yes) << true << "copy" << false
                                       << "1 Failures!";
    QTest::newRow("cannot be removed, fully automatic")
        << "folder" << true << int(QMessageBox::No) << false << "copy" << false << "1 Failures!";
}

void TestDirectoryRun::overwrite()
{
    QFETCH(QString, existing);
    QFETCH(bool, fullyAutomatic);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(QString, convert);
    QFETCH(bool, converted);
    QFETCH(QString, status);

    const QByteArray source(188 * 10, 'G');
    QVERIFY(writeFile(card + QStringLiteral("/cam0_12.ts"), source));
    const QString mp4 = card + QStringLiteral("/cam0_12.mp4");
    // The inner folder makes sure that the one standing in the way is not empty, so it cannot be
    // removed as an empty folder either.
    if (existing == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(mp4 + QStringLiteral("/inside")));
    else
        QVERIFY(writeFile(mp4, "old"));
    useStandIn(fakeTool(convert));

    MainWindow window;
    window.show();
    if (fullyAutomatic)
        child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    ModalBoxAnswerer answerer({QMessageBox::StandardButton(answer)});
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });

    // Counts each box of the run, so an unexpected message fails the test as surely as a missing
    // question.
    QCOMPARE(answerer.seen.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(answerer.seen.first().title, QStringLiteral("Overwrite Permission"));
        QCOMPARE(answerer.seen.first().text, QStringLiteral("There already exists a file called ") + shown(mp4)
                                                 + QStringLiteral(" in the current directory. Overwrite?"));
        // No is the default, so pressing Enter without reading keeps the existing file.
        QCOMPARE(answerer.seen.first().defaultButton, QMessageBox::No);
    }
    const QString log = logOf(window);
    // In fully automatic mode no question is asked and permission counts as given, whatever answer
    // the row carries.
    const bool agreed = !asked || answer == QMessageBox::Yes;
    // A folder in the way is found before the tool is started, so even with permission there is no
    // "Converting" line for it.
    QCOMPARE(log.contains(QStringLiteral("Converting cam0_12.ts to mp4\n")), agreed && existing == QLatin1String("file"));
    // Said when it happens: as the new MP4 takes its name.
    QCOMPARE(log.contains(QStringLiteral("Converting cam0_12.ts to mp4\nRemoving existing file: ") + shown(mp4)
                          + QLatin1Char('\n')),
             converted);
    // Together with the check above: where nothing was replaced, the removal line must not stand
    // anywhere in the log.
    QCOMPARE(log.contains(QStringLiteral("Removing existing file: ")), converted);
    if (existing == QLatin1String("folder")) {
        // The system's own words for deleting a folder as a file.
#ifdef Q_OS_WIN
        const QString reason = QStringLiteral("Access denied.");
#else
        const QString reason = QStringLiteral("Is a directory");
#endif
        QVERIFY2(log.contains(QStringLiteral("Could not remove existing file: ") + shown(mp4) + QStringLiteral(": ") + reason
                              + QStringLiteral(" - skipping\n")),
                 qPrintable(log));
        QVERIFY(QFileInfo(mp4).isDir());
    } else {
        // The file is either the complete new recording or the old bytes as they were, and never
        // something in between.
        QCOMPARE(copiedIntoMp4(mp4), converted ? source : QByteArray("old"));
    }
    QCOMPARE(statusOf(window), status);
}

// The failure texts have placeholders for the path and the system's reason. The test fills them
// in, because both are known only once the card is made and the file is held.
void TestDirectoryRun::filesOpenElsewhere_data()
{
    QTest::addColumn<QString>("held");      // the file a player has open
    QTest::addColumn<QString>("failure");   // the line that says so, if any, with the file's path and the system's reason
    QTest::addColumn<QString>("status");

    // A player that only reads does not stop the run from reading as well, so a held source is no
    // failure.
    QTest::newRow("a recording being converted") << "cam0_1.ts" << "" << "Successful!";
    // Kept until the new one has passed its checks; then the rename over it is refused.
    QTest::newRow("an existing output to replace")
        << "cam0_1.mp4" << "Failed to convert cam0_1.ts - could not rename <path>.partial into place: " << "1 Failures!";
    // The join itself succeeds. What fails is only the clearing up of the one segment that is
    // held.
    QTest::newRow("a segment of a cleanly joined run") << "cam0_logger_12_1.ts" << "Could not remove cam0_logger_12_1.ts: <reason>"
                                                       << "1 Failures!";
}

// A player keeps a file open, as Windows players do, without letting it be deleted
// or renamed: whatever VELMOR cannot do to it is a failure with the system's reason,
// and nothing of the card is lost.
void TestDirectoryRun::filesOpenElsewhere()
{
#ifndef Q_OS_WIN
    QSKIP("Linux deletes and renames a file that another program has open");
#endif
    QFETCH(QString, held);
    QFETCH(QString, failure);
    QFETCH(QString, status);

    // Remembers the content of each file on the card, so the comparisons after the run can tell a
    // file left whole from one that was changed.
    QMap<QString, QByteArray> before{{"cam0_1.ts", QByteArray(188 * 10, 'G')}, {"cam0_1.mp4", "old"}};
    QByteArray joined;
    for (int i = 0; i < 3; ++i) {
        // The segments have 5, 6 and 7 packets, that is 940, 1128 and 1316 bytes. The joined file
        // must have all 3384, so a missing segment shows in the comparison.
        const QByteArray segment(188 * (5 + i), 'G');
        before.insert(QStringLiteral("cam0_logger_12_%1.ts").arg(i), segment);
        joined += segment;
    }
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        QVERIFY(writeFile(card + QLatin1Char('/') + file.key(), file.value()));
    useStandIn(fakeTool(QStringLiteral("copy")));
    const QString heldPath = card + QLatin1Char('/') + held;
    QProcess player;
    // The file is held by another process, as a player would do it, and must be held before the
    // run starts.
    QVERIFY(startHoldingStandIn(player, QStringLiteral("hold ") + heldPath));
    // The system's own words for what the player's open forbids.
    QFile probe(heldPath);
    // The attempt serves twice: it proves that the hold works, without which the test would show
    // nothing, and it yields the system's own wording, which the log line is expected to repeat.
    QVERIFY2(!probe.remove(), "the player's open did not keep the file from being deleted");
    const QString reason = probe.errorString();

    MainWindow window;
    window.show();
    // Old outputs are replaced and joined segments removed without a question in this mode, so no
    // box needs an answer.
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });
    // Let go before the files are read back, and before cleanup() has to delete them.
    player.kill();
    player.waitForFinished();

    const QString log = logOf(window);
    // The path is that of the held file. The row adds the .partial ending itself where the message
    // is about the file still to be renamed.
    failure.replace(QLatin1String("<path>"), shown(heldPath)).replace(QLatin1String("<reason>"), reason);
    if (!failure.isEmpty())
        QVERIFY2(log.contains(failure), qPrintable(log));
    QCOMPARE(statusOf(window), status);
    QCOMPARE(partialsIn(card), QStringList());
    QCOMPARE(readFile(card + QStringLiteral("/cam0_12.ts")), joined);
    // The join is also converted in the same run, so the content of the MP4 has to be that of all
    // three segments.
    QCOMPARE(copiedIntoMp4(card + QStringLiteral("/cam0_12.mp4")), joined);
    QCOMPARE(readFile(card + QStringLiteral("/cam0_1.ts")), before.value(QStringLiteral("cam0_1.ts")));
    // While the old MP4 is held the new one cannot take its name, and the old content has to
    // survive the attempt.
    QCOMPARE(copiedIntoMp4(card + QStringLiteral("/cam0_1.mp4")),
             held == QLatin1String("cam0_1.mp4") ? QByteArray("old") : before.value(QStringLiteral("cam0_1.ts")));
    // The held segment stays, whole; the others went behind the complete join.
    for (int i = 0; i < 3; ++i) {
        const QString segment = QStringLiteral("cam0_logger_12_%1.ts").arg(i);
        QCOMPARE(QFile::exists(card + QLatin1Char('/') + segment), segment == held);
    }
    if (before.contains(held))
        QCOMPARE(readFile(heldPath), before.value(held));
}

// The tick is read at each file and not once at the start: two outputs exist already, but only the
// first of them leads to a question.
void TestDirectoryRun::fullyAutomaticTickedDuringRun()
{
    for (const QString &name : {QStringLiteral("cam0_1"), QStringLiteral("cam0_2")}) {
        QVERIFY(writeFile(card + QLatin1Char('/') + name + QStringLiteral(".ts"), QByteArray(188, 'G')));
        QVERIFY(writeFile(card + QLatin1Char('/') + name + QStringLiteral(".mp4"), "old"));
    }
    useStandIn(fakeTool(QStringLiteral("copy")));

    MainWindow window;
    window.show();
    QCheckBox *const fullyAutomatic = child<QCheckBox>(window, "fullyAutoCheckBox");
    ModalBoxAnswerer answerer({QMessageBox::Yes});
    // Runs while the first question is open, so the setting changes in the middle of the run. The
    // question already on the screen still gets its own answer, Yes.
    answerer.beforeAnswer = [fullyAutomatic](QMessageBox *) { fullyAutomatic->click(); };
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });

    // One question for two old outputs. The second was replaced on the strength of the tick.
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(copiedIntoMp4(card + QStringLiteral("/cam0_1.mp4")), QByteArray(188, 'G'));
    QCOMPARE(copiedIntoMp4(card + QStringLiteral("/cam0_2.mp4")), QByteArray(188, 'G'));
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
}

void TestDirectoryRun::missingToolIsReportedOncePerRun()
{
    QVERIFY(writeFile(card + QStringLiteral("/cam0_1.ts"), QByteArray(188, 'G')));
    QVERIFY(writeFile(card + QStringLiteral("/cam0_2.ts"), QByteArray(188, 'G')));
    QVERIFY(writeFile(card + QStringLiteral("/audio.raw"), QByteArray(320, '\0')));

    MainWindow window;
    window.show();
    // Two runs in the same window, because the box must come once for each run. A note kept from
    // the first run must not silence the second.
    for (int run = 0; run < 2; ++run) {
        ModalBoxAnswerer answerer({QMessageBox::Ok});
        QString logWhileBoxOpen;
        QString statusWhileBoxOpen;
        // The log and the status are copied while the box is open. Afterwards the run goes on, and
        // it could no longer be told what stood there at that moment.
        answerer.beforeAnswer = [&](QMessageBox *) {
            logWhileBoxOpen = logOf(window);
            statusWhileBoxOpen = statusOf(window);
        };
        // Replaces PATH altogether, where other tests only put a folder in front of it. The tools
        // folder is empty here, so the real ffmpeg cannot be found either.
        withPath({toolsDir}, [&] { RUN_FOLDER(window, card); });

        // The box holds the run, and the log tells the story in order.
        QCOMPARE(statusWhileBoxOpen, QStringLiteral("Running"));
        QVERIFY2(logWhileBoxOpen.endsWith(QStringLiteral("Converting cam0_1.ts to mp4\n\nERROR: could not run ffmpeg")
                                          + QStringLiteral(" - it is not installed or not where VELMOR expects it. Conversions cannot proceed.\n")),
                 qPrintable(logWhileBoxOpen));

        // Three files need the tool, but one box is enough. The files after the first are counted
        // as failed without another.
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().title, QStringLiteral("Cannot Run ffmpeg"));
        QCOMPARE(answerer.seen.first().text, QStringLiteral(
            "VELMOR could not start:\n\n    ffmpeg\n\n"
            "ffmpeg.exe should have been installed alongside VELMOR. Reinstalling should restore it."));
        QCOMPARE(answerer.seen.first().icon, QMessageBox::Critical);
        // Three in the second run as well and not six, so the count starts again with each run.
        QCOMPARE(statusOf(window), QStringLiteral("3 Failures!"));
    }
    const QString log = logOf(window);
    // The window keeps the log of both runs, so once per run makes two. The same holds for the
    // line of each file below.
    QCOMPARE(log.count(QStringLiteral("\nERROR: could not run ffmpeg - it is not installed or not where VELMOR expects it. Conversions cannot proceed.\n")), 2);
    for (const QString &name : {"cam0_1.ts", "cam0_2.ts", "audio.raw"})
        QCOMPARE(log.count(QStringLiteral("Failed to convert ") + name + QLatin1Char('\n')), 2);
    QVERIFY(log.endsWith(QStringLiteral("\nProcessing completed with errors\n")));
}

// The source claims 100 s and has 1000000 bytes. Each row varies what the tool writes and what
// length the MP4 claims. The expected line is compared in full, and a row may keep its output and
// still count as a failure.
void TestDirectoryRun::outputsAreJudged_data()
{
    QTest::addColumn<QString>("convert");        // the stand-in's conversion command
    QTest::addColumn<QString>("outputDuration"); // what a probe of the MP4 says
    QTest::addColumn<QString>("expectedLine");   // in the log after "Converting ..."
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("failures");

    const QString copy = QStringLiteral("copy");
    // The tool ends without writing a file, so the duration in this row is never asked for and the
    // message gives no further reason.
    QTest::newRow("no output") << "" << "00:01:40.00"
                               << "Failed to convert cam0_12.ts\n" << false << 1;
    QTest::newRow("unusable") << copy << "N/A"
                              << "Failed to convert cam0_12.ts - the mp4 has no playable duration and is unusable\n" << false << 1;
    // 99 s of 100 s would pass by duration alone. Only the size gives it away: 400000 of 1000000
    // bytes are 40%.
    QTest::newRow("incomplete") << "copy 400000" << "00:01:39.00"
                                << "Failed to convert cam0_12.ts - the mp4 claims the full duration but holds only 40% of the source bytes, so most of the video is missing\n"
                                << false << 1;
    // 95 s from 100 s is noted but kept and counts as no failure, since a damaged source may have
    // nothing more to give. The row after this one shows that 98 s pass without a note.
    QTest::newRow("short") << copy << "00:01:35.00"
                           << "NOTE: cam0_12.ts yielded 95s of video from a source advertising 100s. Usually the source is damaged past that point and this is all there was to recover - check the mp4 before deleting anything.\n"
                           << true << 0;
    QTest::newRow("good") << copy << "00:01:38.00" << "" << true << 0;
    // The reason comes from the tool's error output, without the bracketed prefix with its
    // address, and stands before the verdict on the file.
    QTest::newRow("unusable after the tool failed, its reason first")
        << "stderr [mp4 @ 0x55d0c1a2b3c0] muxer gave up\ncopy 0\nexit 1" << "N/A"
        << "Failed to convert cam0_12.ts - ffmpeg: muxer gave up - the mp4 has no playable duration and is unusable\n"
        << false << 1;
    // Begins with a line break, so the log shows an empty line before the error. Shared by the
    // text of the row below.
    const QString stalled = QStringLiteral("\nERROR: cam0_12.ts stalled during conversion and was stopped. This usually means the file was cut mid-write and ffmpeg cannot find a packet boundary.\n");
    // What it wrote is judged like any output, and an ERROR is never a success.
    QTest::newRow("stalled after a whole mp4")
        << "copy\nsleep 60" << "00:01:38.00"
        << stalled + "WARNING: cam0_12.ts - ffmpeg had to be stopped; what it wrote passed every check, so cam0_12.mp4 was kept - play it before deleting cam0_12.ts\n"
        << true << 1;
    // Nothing was written before the stop, so nothing can be kept. The error and the failed
    // conversion are two lines about one file and count once.
    QTest::newRow("stalled") << "sleep 60" << "00:01:40.00"
                             << "\nERROR: cam0_12.ts stalled during conversion and was stopped. This usually means the file was cut mid-write and ffmpeg cannot find a packet boundary.\nFailed to convert cam0_12.ts\n"
                             << false << 1;
}

void TestDirectoryRun::outputsAreJudged()
{
    QFETCH(QString, convert);
    QFETCH(QString, outputDuration);
    QFETCH(QString, expectedLine);
    QFETCH(bool, kept);
    QFETCH(int, failures);

    // A round size, so that the byte count in a row reads directly as a share: 400000 bytes are
    // 40%.
    const QByteArray source(1000000, 'G');
    QVERIFY(writeFile(card + QStringLiteral("/cam0_12.ts"), source));
    useStandIn(fakeTool(convert, outputDuration));

    MainWindow window;
    window.show();
    // Short enough for the stalled row, long enough for a quick tool to start and end under Wine.
    window.run().videoLauncher.setStallBudget([](qint64) { return 5000; });
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });

    const QString log = logOf(window);
    const QString converting = QStringLiteral("Converting cam0_12.ts to mp4\n");
    // The expected text has to fill the whole space between the start of the conversion and the
    // closing line. With an empty text this shows that nothing at all was said.
    QVERIFY2(log.contains(converting + expectedLine + QStringLiteral("\nProcessing completed with")), qPrintable(log));
    QCOMPARE(QFile::exists(card + QStringLiteral("/cam0_12.mp4")), kept);
    QCOMPARE(statusOf(window), failures ? QStringLiteral("%1 Failures!").arg(failures) : QStringLiteral("Successful!"));
    QCOMPARE(partialsIn(card), QStringList());
    // The source must be untouched whatever the verdict, as it may be the only copy of the
    // recording.
    QCOMPARE(readFile(card + QStringLiteral("/cam0_12.ts")), source);
}

// The WAV here is well formed and only too short, so neither its header nor the tool's exit gives
// it away. The amount of audio has to be compared with the source.
void TestDirectoryRun::wavMissingSamplesIsRejected()
{
    const QString raw = card + QStringLiteral("/audio1.raw");
    // 2 s at 16000 samples of 2 bytes are the 64000 bytes in the expected message.
    QVERIFY(makeRawAudio(raw, 2.0));
    const QByteArray rawBytes = readFile(raw);
    // A tool that gives up half-way through the input: the real tool's output of its first second.
    const QString halfWav = scratch->path() + QStringLiteral("/half.wav");
    // The option -t 1 stops after one second, which leaves 32000 bytes of audio under a correct
    // header.
    QVERIFY(runFfmpeg({"-v", "error", "-f", "s16le", "-ar", "16000", "-ac", "1", "-i", raw, "-t", "1", "-f", "wav", halfWav}));
    useStandIn(QStringLiteral("copy-from ") + halfWav);

    MainWindow window;
    window.show();
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });

    QVERIFY2(logOf(window).contains(QStringLiteral("Converting audio1.raw to wav\nFailed to convert audio1.raw - the wav holds 32000 of 64000 bytes of audio\n")),
             qPrintable(logOf(window)));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    QVERIFY(!QFile::exists(card + QStringLiteral("/audio1.wav")));
    QCOMPARE(partialsIn(card), QStringList());
    // The raw file is compared with the bytes read before the run, since with the WAV thrown away
    // it is all there is.
    QCOMPARE(readFile(raw), rawBytes);
}

void TestDirectoryRun::leftoverPartialThatCannotBeRemoved()
{
    QVERIFY(makeTransportStream(card + QStringLiteral("/cam0_1.ts"), 1.0));
    QVERIFY(makeTransportStream(card + QStringLiteral("/cam0_2.ts"), 1.0));
    const QString leftover = card + QStringLiteral("/cam0_1.mp4.partial");
    // A folder that is not empty stands under the name the tool would write to. It cannot be
    // deleted as a file, so this stays true during the whole run.
    QVERIFY(QDir().mkpath(leftover + QStringLiteral("/inside")));

    MainWindow window;
    window.show();
    // Measures the whole run, so that a tool left waiting for an answer shows up as lost time.
    QElapsedTimer clock;
    clock.start();
    RUN_FOLDER(window, card);

    // The real tool would wait at its overwrite prompt until the watchdog, a quarter of an hour.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    const QString log = logOf(window);
    QVERIFY2(log.contains(QStringLiteral("\n*** Converting ts files to mp4 ***\n"
                                         "Failed to convert cam0_1.ts - the leftover ") + shown(leftover)
                          + QStringLiteral(" cannot be removed: ")), qPrintable(log));
    // The leftover is dealt with before the conversion is announced, so the tool was not started
    // for this recording at all.
    QVERIFY(!log.contains(QStringLiteral("Converting cam0_1.ts")));
    QVERIFY(log.contains(QStringLiteral("Converting cam0_2.ts to mp4\n")));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    // The folder is still there with its content. The run did not try to clear it away by force.
    QVERIFY(QFileInfo(leftover + QStringLiteral("/inside")).isDir());
    QVERIFY(!QFile::exists(card + QStringLiteral("/cam0_1.mp4")));
    // The second recording is converted in full, so one blocked name does not end the run.
    QVERIFY(probeMedia(card + QStringLiteral("/cam0_2.mp4")).seconds > 0.9);
}

// The output is judged against its source, so a source that changes meanwhile leaves nothing to
// judge by. If the source has grown, the output is discarded. If it is gone, the output is kept
// under a name that says it was not checked.
void TestDirectoryRun::sourceChangedDuringConversion_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("change");   // done by the tool after it wrote its output
    QTest::addColumn<QString>("expected"); // after "Failed to convert " + source + " - "
    QTest::addColumn<QString>("kept");     // the output kept, unchecked, once its source is gone

    // The output may be all that is left of the recording.
    const QString gone = QStringLiteral("its source is gone (card pulled out or folder moved?), so its output could "
                                        "not be checked against it and was kept as %1 - play it before relying on it");
    QTest::newRow("video source removed") << "cam0_12.ts" << "remove-input" << gone.arg("cam0_12.unverified.mp4")
                                          << "cam0_12.unverified.mp4";
    // The file grows by one packet: 18800 bytes plus 188 are the 18988 in the message.
    QTest::newRow("video source grown")
        << "cam0_12.ts" << "grow-input 188"
        << "its source changed from 18800 to 18988 bytes while it was converted, so its output was discarded" << "";
    QTest::newRow("audio source removed") << "audio.raw" << "remove-input" << gone.arg("audio.unverified.wav")
                                          << "audio.unverified.wav";
}

void TestDirectoryRun::sourceChangedDuringConversion()
{
    QFETCH(QString, source);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(QString, kept);

    QVERIFY(writeFile(card + QLatin1Char('/') + source, QByteArray(18800, 'G')));
    // The audio stage's tool is also given its input after "-i".
    useStandIn(fakeTool(QStringLiteral("copy\n") + change));

    MainWindow window;
    window.show();
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });

    const QString log = logOf(window);
    QVERIFY2(log.contains(QStringLiteral("Failed to convert ") + source + QStringLiteral(" - ") + expected
                          + QStringLiteral("\n")), qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    QCOMPARE(partialsIn(card), QStringList());
    // Lists the outputs of both kinds, so it also shows that an output with a doubtful source
    // never got its ordinary name.
    QCOMPARE(QDir(card).entryList({QStringLiteral("*.mp4"), QStringLiteral("*.wav")}, QDir::Files),
             kept.isEmpty() ? QStringList() : QStringList{kept});
    // What is kept must be all that the tool wrote, as the source can no longer be read.
    if (!kept.isEmpty())
        QCOMPARE(copiedIntoMp4(card + QLatin1Char('/') + kept), QByteArray(18800, 'G'));
}

// Each row is another path to one and the same folder. A lock that went by the text of the path
// would pass the first row and miss the others.
void TestDirectoryRun::twoWindowsOnOneFolder_data()
{
    QTest::addColumn<QString>("secondPath"); // how the second window names the folder, relative to the scratch folder
    QTest::newRow("the same path") << "my card";
    QTest::newRow("with a trailing slash") << "my card/";
    QTest::newRow("through a symbolic link") << "link to card";
    QTest::newRow("through a bind mount") << "card mounted again";
}

// The first window is held in its conversion while the second tries the same folder. Afterwards
// the second must be able to have it.
void TestDirectoryRun::twoWindowsOnOneFolder()
{
    QFETCH(QString, secondPath);

#ifdef Q_OS_WIN
    if (secondPath == QLatin1String("link to card"))
        QSKIP("QFile::link makes a .lnk shortcut on Windows, which names no folder to a program");
#endif
#ifndef Q_OS_LINUX
    if (secondPath == QLatin1String("card mounted again"))
        QSKIP("a bind mount in a mount namespace of its own exists only on Linux");
#endif
    const QByteArray source(188 * 10, 'G');
    QVERIFY(writeFile(card + QStringLiteral("/cam0_1.ts"), source));
    // Made for all the rows alike, as is the mount point below. Neither matters to a row that does
    // not use it.
    QVERIFY(QFile::link(card, scratch->path() + QStringLiteral("/link to card")));
    const QString mountPoint = scratch->path() + QStringLiteral("/card mounted again");
    QVERIFY(QDir().mkpath(mountPoint));
#ifdef Q_OS_LINUX
    // Declared before the windows, so it is destroyed after them and the mount outlasts whatever
    // they still have open in it.
    std::unique_ptr<BindMount> bindMount;
    if (secondPath == QLatin1String("card mounted again")) {
        bindMount = std::make_unique<BindMount>(card, mountPoint);
        // A test without the needed privilege is skipped and says why, as this tells nothing about
        // the program.
        if (!bindMount->mounted)
            QSKIP(qPrintable(QStringLiteral("no bind mount can be made here: ") + bindMount->failure));
    }
#endif
    const QString goFile = scratch->path() + QStringLiteral("/go");
    // Holds the first window's conversion until the second window has tried.
    useStandIn(fakeTool(QStringLiteral("wait-for %1\ncopy").arg(goFile)));

    MainWindow first;
    MainWindow second;
    first.show();
    second.show();
    const QString secondFolder = scratch->path() + QLatin1Char('/') + secondPath;
    withPathPrepended(toolsDir, [&] {
        child<QLineEdit>(first, "lineEdit")->setText(card);
        child<QPushButton>(first, "startButton")->click();
        // The second window may try only once the first has its lock, and the start of a
        // conversion shows that.
        QTRY_VERIFY(logOf(first).contains(QStringLiteral("Converting cam0_1.ts to mp4")));

        // Returns with the second window's verdict while the first is still converting, so a
        // refusal must come at once and not wait for the lock.
        RUN_FOLDER(second, secondFolder);
        // Compared in full: the refused run lists nothing and converts nothing. It names the
        // folder by the path its own user typed, not by that of the first window.
        QCOMPARE(logOf(second), hyphenLine + QStringLiteral("Processing directory: ") + shown(secondFolder)
                 + QStringLiteral("\nERROR: another VELMOR window is converting ") + shown(secondFolder)
                 + QStringLiteral(" - this run leaves it alone. Press Convert! again once that run has its verdict.\n"
                                  "\nProcessing completed with errors\n"));
        QCOMPARE(statusOf(second), QStringLiteral("1 Failures!"));
        // The refusal must not have disturbed the run that holds the folder.
        QCOMPARE(statusOf(first), QStringLiteral("Running"));

        QVERIFY(writeFile(goFile, ""));
        QTRY_COMPARE(statusOf(first), QStringLiteral("Successful!"));
        QCOMPARE(copiedIntoMp4(card + QStringLiteral("/cam0_1.mp4")), source);

        // Once the first run has its verdict, the folder is free again.
        ModalBoxAnswerer answerer({QMessageBox::Yes});
        RUN_FOLDER(second, secondFolder);
        QCOMPARE(statusOf(second), QStringLiteral("Successful!"));
    });
}

// A lock that cannot be made must not keep a user from converting. The run goes on and says which
// folder it could not use and what to look out for.
void TestDirectoryRun::lockThatCannotBeTakenIsNoted()
{
#ifdef Q_OS_WIN
    QSKIP("the cache folder is the shell's known folder on Windows; XDG_CACHE_HOME cannot move it");
#endif
    QVERIFY(writeFile(card + QStringLiteral("/cam0_1.ts"), QByteArray(188 * 10, 'G')));
    useStandIn(fakeTool(QStringLiteral("copy")));
    // The cache folder cannot be made: a file stands where it would go.
    const QString cache = scratch->path() + QStringLiteral("/not a folder");
    QVERIFY(writeFile(cache, "x"));
    // Saved because the variable belongs to the whole process and the tests after this one use it
    // too.
    const QByteArray previous = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

    MainWindow window;
    window.show();
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });
    // An unset variable reads as empty, and putting back an empty one would not be the same as
    // unsetting it.
    if (previous.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", previous);

    QVERIFY2(logOf(window).contains(QStringLiteral("NOTE: no lock could be taken on ") + shown(card) + QStringLiteral(" in ")
                                    + shown(cache + QStringLiteral("/velmor"))
                                    + QStringLiteral(" (the folder cannot be made) - make sure no other VELMOR window converts it at the same time.\n")),
             qPrintable(logOf(window)));
    // The missing lock is a note and no failure, so the verdict stays that of the conversions.
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QVERIFY(QFile::exists(card + QStringLiteral("/cam0_1.mp4")));
}

// Nothing of VELMOR's own may land at the root of the file system, which every
// user shares, nor in a folder of the temporary folder that other users can enter.
void TestDirectoryRun::noHomeFolder()
{
#ifdef Q_OS_WIN
    QSKIP("the user's folders are the shell's known folders on Windows; HOME, XDG_CACHE_HOME and TMPDIR cannot move them");
#else
    // The folder may be on the machine from something else. Its absence is checked at the end only
    // if it was absent before.
    const bool rootCacheExisted = QFileInfo::exists(QStringLiteral("/.cache/velmor"));
    QVERIFY(writeFile(card + QStringLiteral("/cam0_1.ts"), QByteArray(188 * 10, 'G')));
    const QString goFile = scratch->path() + QStringLiteral("/go");
    // Holds the conversion until the lock has been looked for.
    useStandIn(fakeTool(QStringLiteral("wait-for %1\ncopy").arg(goFile)));
    const QString temporary = scratch->path() + QStringLiteral("/temporary");
    QVERIFY(QDir().mkpath(temporary));
    const QString ownFolder = fallbackIn(temporary);
    const QString lockDir = ownFolder + QStringLiteral("/locks");

    MainWindow window;
    window.show();
    {
        // The changed environment ends with this block, so the start of the run, its lock and its
        // verdict all have to fall inside it. Waiting for the button at the end makes sure of
        // that.
        const ScopedVariable home("HOME", QByteArray());
        const ScopedVariable cache("XDG_CACHE_HOME", QByteArray());
        const ScopedVariable data("XDG_DATA_HOME", QByteArray());
        const ScopedVariable tmp("TMPDIR", QFile::encodeName(temporary));
        withPathPrepended(toolsDir, [&] {
            child<QLineEdit>(window, "lineEdit")->setText(card);
            child<QPushButton>(window, "startButton")->click();
            QTRY_VERIFY(logOf(window).contains(QStringLiteral("Converting cam0_1.ts to mp4")));
            QCOMPARE(QDir(lockDir).entryList({QStringLiteral("*.lock")}, QDir::Files).size(), 1);
            QVERIFY(writeFile(goFile, ""));
            QTRY_VERIFY(child<QPushButton>(window, "startButton")->isEnabled());
        });
    }

    // The note about the kept log is not in logOf(), so the full text is needed here.
    const QString log = fullLogOf(window);
    QVERIFY2(log.contains(QStringLiteral("NOTE: no user folder was found for VELMOR's own files - the folder lock is kept in ")
                          + lockDir + QStringLiteral(" instead.\n")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("NOTE: this run's log is kept in ") + ownFolder + QStringLiteral("/logs/")),
             qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    // The lock file has to be removed with the verdict and not merely left unused.
    QCOMPARE(QDir(lockDir).entryList({QStringLiteral("*.lock")}, QDir::Files), QStringList());
    struct stat status {};
    // lstat() looks at the entry itself, where stat() would follow a link and report on whatever
    // it leads to.
    QVERIFY(lstat(QFile::encodeName(ownFolder).constData(), &status) == 0);
    // The mask keeps the permission bits together with the set-id and sticky bits and drops the
    // file type. Only the owner may list, enter or write.
    QCOMPARE(status.st_mode & 07777, mode_t(0700));
    if (!rootCacheExisted)
        QVERIFY(!QFileInfo::exists(QStringLiteral("/.cache/velmor")));
#endif
}

// In both rows the name the user's folder would have is already taken, once by a real folder and
// once by a link. The run must refuse either and say which it found.
void TestDirectoryRun::sharedTemporaryFolderIsNotTaken_data()
{
    QTest::addColumn<bool>("throughLink"); // the user's folder there is a link to the other user's
    QTest::addColumn<QString>("problem");  // said after the folder's path

    QTest::newRow("another user's folder, open to all") << false << " belongs to another user";
    QTest::newRow("a link to another user's folder") << true << " is a link";
}

// Without a home folder, another user who has made VELMOR's folders in the
// temporary folder first neither holds this user's runs off nor gets their
// logs, and has nothing of theirs tidied away.
void TestDirectoryRun::sharedTemporaryFolderIsNotTaken()
{
    QFETCH(bool, throughLink);
    QFETCH(QString, problem);
#ifdef Q_OS_WIN
    QSKIP("the user's folders are the shell's known folders on Windows; HOME, XDG_CACHE_HOME and TMPDIR cannot move them");
#else
    QVERIFY(writeFile(card + QStringLiteral("/cam0_1.ts"), QByteArray(188 * 10, 'G')));
    useStandIn(fakeTool(QStringLiteral("copy")));
    const QString temporary = scratch->path() + QStringLiteral("/temporary");
    QVERIFY(QDir().mkpath(temporary));
    // The mode usual for a shared temporary folder: everyone may create entries, but only an
    // entry's owner may remove or rename it.
    QVERIFY(chmod(QFile::encodeName(temporary).constData(), 01777) == 0);
    const QString ownFolder = fallbackIn(temporary);
    // In the link row the other user's folder lies elsewhere, and only a link to it stands under
    // the name the run will try.
    const QString othersFolder = throughLink ? scratch->path() + QStringLiteral("/another user") : ownFolder;
    // Only the superuser can give files to another user, so for anyone else the test is skipped
    // here.
    if (!makeOthersFolder(othersFolder))
        QSKIP("only the superuser can make a folder of another user's");
    if (throughLink)
        QVERIFY(QFile::link(othersFolder, ownFolder));
    // Everything a folder shared by name could hold: a claim under the lock's name
    // by a live VELMOR, that user's old logs and, through a link, a third user's.
    const QString lockName = lockFileNameOf(card);
    // Three lines: process id, program name and host name. The process is this test itself, which
    // is running, so a run that read this claim would take the folder for busy.
    const QByteArray liveClaim = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
    // Named like a run's log and far in the past, so that tidying has a reason to delete it.
    const QString oldLog = QStringLiteral("2026-01-01_00-00-00_CARD.log");
    QStringList othersFiles;
    for (const QString &folder : {temporary + QStringLiteral("/velmor"), othersFolder + QStringLiteral("/locks")}) {
        QVERIFY(makeOthersFolder(folder));
        othersFiles << folder + QLatin1Char('/') + lockName;
        QVERIFY(makeOthersFile(othersFiles.last(), liveClaim, 0));
    }
    // Lies outside both folders and can be reached only through the links made below.
    const QString thirdUsers = scratch->path() + QStringLiteral("/third user");
    QVERIFY(makeOthersFolder(thirdUsers));
    othersFiles << thirdUsers + QLatin1Char('/') + oldLog;
    QVERIFY(makeOthersFile(othersFiles.last(), "third", 100));
    for (const QString &folder : {temporary + QStringLiteral("/logs"), othersFolder + QStringLiteral("/logs")}) {
        QVERIFY(makeOthersFolder(folder));
        // One name that is no run log and one that is. Neither may be touched, because the folder
        // itself is not the user's.
        for (const QString &name : {QStringLiteral("service.log"), oldLog}) {
            othersFiles << folder + QLatin1Char('/') + name;
            QVERIFY(makeOthersFile(othersFiles.last(), "theirs", 100));
        }
        // Index 2 is the third user's log, after the two lock files of the loop above. Adding a
        // folder to that loop would shift it. The link has the name of an old log, so tidying that
        // followed it would reach a stranger's file.
        QVERIFY(QFile::link(othersFiles.at(2), folder + QStringLiteral("/2026-01-02_00-00-00_CARD.log")));
    }
    // The iterator does not follow links to folders, so the other user's folder is walked on its
    // own. In the first row it is then listed twice, which does no harm, as both listings are made
    // the same way.
    const auto listing = [&] {
        QStringList all;
        for (const QString &folder : {temporary, othersFolder, thirdUsers}) {
            QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
            while (entries.hasNext())
                all << entries.next();
        }
        all.sort();
        return all;
    };
    // Taken before the window exists, so anything that it, the tidying or the run creates or
    // deletes shows as a difference.
    const QStringList before = listing();

    MainWindow window;
    window.show();
    {
        const ScopedVariable home("HOME", QByteArray());
        const ScopedVariable cache("XDG_CACHE_HOME", QByteArray());
        const ScopedVariable data("XDG_DATA_HOME", QByteArray());
        const ScopedVariable tmp("TMPDIR", QFile::encodeName(temporary));
        // Called by the test itself, so that the tidying happens in the changed environment, where
        // the folders it looks at are the planted ones.
        removeOldRunLogs();
        withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });
    }

    const QString log = fullLogOf(window);
    // The log and the lock are refused separately, each with a note of its own that names the
    // folder and the same problem.
    QVERIFY2(log.contains(QStringLiteral("NOTE: this run's log cannot be kept in ") + shown(ownFolder + QStringLiteral("/logs"))
                          + QStringLiteral(" - ") + shown(ownFolder) + problem + QStringLiteral("; the run goes on without it\n")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("NOTE: no lock could be taken on ") + shown(card) + QStringLiteral(" in ")
                          + shown(ownFolder + QStringLiteral("/locks")) + QStringLiteral(" (") + shown(ownFolder) + problem
                          + QStringLiteral(") - make sure no other VELMOR window converts it at the same time.\n")),
             qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QVERIFY(QFile::exists(card + QStringLiteral("/cam0_1.mp4")));
    // The same entries as before: no lock, log or folder was added and none of the others' files
    // was removed.
    QCOMPARE(listing(), before);
    // Catches a file replaced by one of the same name, which the listing alone would not show.
    for (const QString &file : othersFiles)
        QVERIFY2(QFileInfo(file).ownerId() == 65534, qPrintable(file));
#endif
}

void TestDirectoryRun::lockNamingNoOwnerIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty, as a crash or a full disk leaves it") << QByteArray();
    QTest::newRow("no process named in it") << QByteArray("not a lock\n");
}

// A claim that names no owner is no live run's: the next run takes it over at once.
void TestDirectoryRun::lockNamingNoOwnerIsTakenOver()
{
    QFETCH(QByteArray, content);
#ifdef Q_OS_WIN
    QSKIP("the cache folder is the shell's known folder on Windows; XDG_CACHE_HOME cannot move it");
#endif
    QVERIFY(writeFile(card + QStringLiteral("/cam0_1.ts"), QByteArray(188 * 10, 'G')));
    useStandIn(fakeTool(QStringLiteral("copy")));
    const QString cache = scratch->path() + QStringLiteral("/cache");
    // The place and the name where the run will look for its lock. Unless both are right, the
    // planted file would never be met and the test would pass without showing anything.
    const QString lockFile = cache + QStringLiteral("/velmor/") + lockFileNameOf(card);
    QVERIFY(QDir().mkpath(cache + QStringLiteral("/velmor")));
    QVERIFY(writeFile(lockFile, content));

    MainWindow window;
    window.show();
    {
        const ScopedVariable cacheVariable("XDG_CACHE_HOME", QFile::encodeName(cache));
        withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });
    }

    // Both ways of going wrong are ruled out: taking the file for a live claim, and going on
    // without a lock because the name was in use.
    QVERIFY2(!logOf(window).contains(QStringLiteral("another VELMOR window")), qPrintable(logOf(window)));
    QVERIFY2(!logOf(window).contains(QStringLiteral("no lock could be taken")), qPrintable(logOf(window)));
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QVERIFY(QFile::exists(card + QStringLiteral("/cam0_1.mp4")));
    // Released with the verdict, as any lock of its own.
    QVERIFY(!QFile::exists(lockFile));
}

// The rows differ in how far the conversion has come when the folder goes, and in whether its path
// still leads to something afterwards.
void TestDirectoryRun::folderGoneDuringConversion_data()
{
    QTest::addColumn<QString>("moment");       // when the folder goes
    QTest::addColumn<bool>("emptyFolderLeft"); // at its path, as a pulled card leaves its mount point

    QTest::newRow("moved before the tool wrote") << "converting, nothing written" << false;
    QTest::newRow("moved after the tool wrote") << "converting, all written" << false;
    QTest::newRow("an empty folder left in its place") << "converting, all written" << true;
    // The real tool's probe of a file that went with its folder finds no duration.
    QTest::newRow("moved while the mp4 was checked") << "checking" << false;
}

// One pulled card is one event: the conversion in flight says that its folder went,
// the folder's ERROR counts once for both, nothing more is tried in the folder that
// went, and nothing half-made stays in it, wherever it went.
void TestDirectoryRun::folderGoneDuringConversion()
{
    QFETCH(QString, moment);
    QFETCH(bool, emptyFolderLeft);
#ifdef Q_OS_WIN
    if (moment == QLatin1String("checking"))
        QSKIP("Windows refuses to move a folder that a run holds; the other rows check that");
#endif

    QMap<QString, QByteArray> sources;
    for (const QString &name : {"cam0_1.ts", "cam0_2.ts", "cam0_3.ts", "audio.raw"}) {
#ifdef Q_OS_WIN
        // There the run goes on to its end, and the stand-in's copy of raw audio is no WAV.
        if (name == QLatin1String("audio.raw"))
            continue;
#endif
        sources.insert(name, QByteArray(188 * 10, name.at(4).toLatin1()));
        QVERIFY(writeFile(card + QLatin1Char('/') + name, sources.value(name)));
    }
    const QString moved = scratch->path() + QStringLiteral("/moved card");
    const QString starts = scratch->path() + QStringLiteral("/conversions started");
    const QString ready = scratch->path() + QStringLiteral("/ready");
    const QString goFile = scratch->path() + QStringLiteral("/go");
    // The two files let the test and the tool take turns: the tool creates "ready" and waits, the
    // test sees it, moves the card and writes "go".
    const QString pause = QStringLiteral("touch %1\nwait-for %2\n").arg(ready, goFile);
    // The place of the pause decides the row. Before the copy, the folder goes while there is no
    // output; after it, while the whole output lies under its .partial name.
    const QString convert = QStringLiteral("append-pid %1\n").arg(starts)
        + (moment == QLatin1String("converting, nothing written") ? pause + QStringLiteral("copy\n")
                                                                   : QStringLiteral("copy\n"))
        + (moment == QLatin1String("converting, all written") ? pause : QString());
    // Moved by the probe of the source, which comes with the check of the MP4 and
    // holds the window's thread until it ends.
    const QString checkMove = moment == QLatin1String("checking")
        ? QStringLiteral("touch %1\nmove %2 >> %3\nexit 1\n").arg(ready, card, moved)
        : QString();
    // In the checking row the probe ends with the exit of its move, so the duration line is never
    // reached. In the others the probe reports 100 s.
    useStandIn(QStringLiteral("mp4-duration 00:01:40.00\n"
                              "on probe\n")
               + checkMove
               + QStringLiteral("stderr   Duration: 00:01:40.00, start: 1.400000, bitrate: 8 kb/s\nexit 1\n"
                                "on convert\n")
               + convert);

    MainWindow window;
    window.show();
    withPathPrepended(toolsDir, [&] {
        child<QLineEdit>(window, "lineEdit")->setText(card);
        child<QPushButton>(window, "startButton")->click();
        // In the checking row the probe blocks this thread until it ends, so by the time the loop
        // sees the file the card has been moved already.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 30000);
#ifdef Q_OS_WIN
        // The run holds its folder open without sharing its deletion, so Windows
        // refuses to move it until the verdict.
        QVERIFY(!QDir().rename(card, moved));
        QVERIFY(writeFile(goFile, ""));
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(window, "startButton")->isEnabled(), 120000);
        QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
        QVERIFY(QDir().rename(card, moved));
        return;
#endif
        if (moment != QLatin1String("checking"))
            QVERIFY(QDir().rename(card, moved));
        // The path then exists again but is another folder. A run that asked only whether the path
        // exists would go on in it.
        if (emptyFolderLeft)
            QVERIFY(QDir().mkdir(card));
        // Written in the checking row too, where nothing waits for it.
        QVERIFY(writeFile(goFile, ""));
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(window, "startButton")->isEnabled(), 120000);
    });
#ifdef Q_OS_WIN
    return;
#endif

    const QString log = logOf(window);
    // The end of the log is compared as one piece, so nothing can have come between these lines.
    // The other recordings and the raw audio are not mentioned, as they were never tried.
    QVERIFY2(log.endsWith(QStringLiteral("\n*** Converting ts files to mp4 ***\n"
                                         "Converting cam0_1.ts to mp4\n"
                                         "Failed to convert cam0_1.ts - its folder went away while it was converted (card pulled out or folder moved?), so its output was discarded\n"
                                         "ERROR: the folder ") + shown(card)
                          + QStringLiteral(" cannot be read any more - what was left of the run in it was not done.\n"
                                           "\nProcessing completed with errors\n")),
             qPrintable(log));
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));
    // One line for each conversion the tool was started for.
    QCOMPARE(readFile(starts).trimmed().split('\n').size(), 1);
    // The sources went with the folder and must be whole there, the one being converted included.
    for (auto source = sources.cbegin(); source != sources.cend(); ++source)
        QCOMPARE(readFile(moved + QLatin1Char('/') + source.key()), source.value());
    // Just the sources, without a .partial file or a finished output, although the tool may have
    // written one before or after the move.
    QCOMPARE(entriesOf(moved), QStringList(sources.keys()));
    // The run must not have written to the folder that took the card's place.
    if (emptyFolderLeft)
        QCOMPARE(entriesOf(card), QStringList());
}

// Two runs in one window, the first failing and the second not: counts, jobs and messages of the
// first must not reach into the second.
void TestDirectoryRun::secondRunStartsClean()
{
    QVERIFY(writeFile(card + QStringLiteral("/cam0_12.ts"), QByteArray(188, 'G')));
    MainWindow window;
    window.show();

    useStandIn(fakeTool(QString()));
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });
    QCOMPARE(statusOf(window), QStringLiteral("1 Failures!"));

    useStandIn(fakeTool(QStringLiteral("copy")));
    withPathPrepended(toolsDir, [&] { RUN_FOLDER(window, card); });
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    // One job and not two, so the list was emptied before the second run added to it.
    QCOMPARE(window.run().runState.videoJobs.size(), 1);
    QCOMPARE(window.run().runState.failures.count(), 0);

    const QString log = logOf(window);
    // The log is kept from run to run. The last line of hyphens splits it, with the old failure
    // before it and no failure after it.
    const int secondRun = log.lastIndexOf(hyphenLine);
    QCOMPARE(log.count(hyphenLine), 2);
    QVERIFY(log.indexOf(QStringLiteral("Failed to convert cam0_12.ts\n")) < secondRun);
    QVERIFY(!log.mid(secondRun).contains(QStringLiteral("Failed")));
}

// Supplies main() with an application object, which the widgets need. The class is defined in a
// .cpp file, so the moc output for its Q_OBJECT has to be included here, after the class.
QTEST_MAIN(TestDirectoryRun)
#include "tst_directoryrun.moc"
