#include "support/mediafixtures.h"
#include "support/standintools.h"
#include "support/testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The program that runs another on the first core alone; empty where there is none.
QString oneCoreLauncher()
{
    // With a single core both encodes would run alike and the comparison would prove nothing. A
    // missing taskset also ends as an empty string, so callers need one check for every case.
    if (QSysInfo::kernelType() != QLatin1String("linux") || QThread::idealThreadCount() < 2)
        return QString();
    return QStandardPaths::findExecutable(QStringLiteral("taskset"));
}

// Runs body with every ffmpeg it starts from PATH bound to the first core.
void onOneCore(const QString &taskset, const std::function<void()> &body)
{
    // The folder is deleted when this function returns, so body must have finished with ffmpeg by
    // then.
    QTemporaryDir wrapper;
    const QString script = wrapper.filePath(QStringLiteral("ffmpeg"));
    // Looked up before PATH changes; afterwards the search would find the wrapper, which would
    // then start itself over and over.
    const QString real = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // exec replaces the shell, so the caller gets ffmpeg's own exit code, and "$@" keeps arguments
    // with spaces whole. A newly written file is not executable, hence the explicit permissions.
    if (!wrapper.isValid() || real.isEmpty()
        || !writeFile(script, QStringLiteral("#!/bin/sh\nexec '%1' -c 0 '%2' \"$@\"\n").arg(taskset, real).toUtf8())
        || !QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        QFAIL("could not put a one-core ffmpeg on PATH");
    }
    withPathPrepended(wrapper.path(), body);
}

} // namespace

class TestMediaFixtures : public QObject
{
    Q_OBJECT

private slots:
    void transportStreamHasRequestedStreams_data();
    void transportStreamHasRequestedStreams();
    void rawAudioIsSixteenBitMonoAtSixteenKilohertz();
    void encodedPictureIsCopiedAsLongAsAsked_data();
    void encodedPictureIsCopiedAsLongAsAsked();
    void splitPiecesAreWholePacketsWithRunningTimestamps();
    void splitRefusesMorePiecesThanPackets();
    void standInShadowsRealToolOnlyWhilePathIsSet();
    void sameBytesOnOneCoreAsOnAll_data();
    void sameBytesOnOneCoreAsOnAll();
};

void TestMediaFixtures::transportStreamHasRequestedStreams_data()
{
    QTest::addColumn<bool>("withAudio");
    QTest::addColumn<QStringList>("streamKinds");

    QTest::newRow("video and audio") << true << QStringList{"video", "audio"};
    QTest::newRow("video only") << false << QStringList{"video"};
}

void TestMediaFixtures::transportStreamHasRequestedStreams()
{
    QFETCH(bool, withAudio);
    QFETCH(QStringList, streamKinds);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("cam0_1.ts");

    QVERIFY(makeTransportStream(path, 2, withAudio));

    const MediaInfo info = probeMedia(path);
    QCOMPARE(info.formatName, QStringLiteral("mpegts"));
    QCOMPARE(info.streamKinds, streamKinds);
    // Streams end on whole frames, so the duration is rarely exactly 2; anything between 1.8 and
    // 2.2 seconds passes.
    QVERIFY2(qAbs(info.seconds - 2) < 0.2, qPrintable(QString::number(info.seconds)));
}

void TestMediaFixtures::rawAudioIsSixteenBitMonoAtSixteenKilohertz()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("audio1.raw");

    QVERIFY(makeRawAudio(path, 1.5));

    // 1.5 s * 16000 samples * 2 bytes is 48000 bytes, so a header, a second channel or another
    // sample width would change the size.
    QCOMPARE(QFileInfo(path).size(), qint64(1.5 * 16000 * 2));
}

void TestMediaFixtures::encodedPictureIsCopiedAsLongAsAsked_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("codec");

    QTest::newRow("H.264, whole") << "h264-640x360-1500k" << 3.0 << "h264";
    QTest::newRow("H.264, small and slow, cut short") << "h264-160x120-60k" << 1.0 << "h264";
    QTest::newRow("HEVC, cut short") << "hevc-640x360-1500k" << 2.0 << "hevc";
}

void TestMediaFixtures::encodedPictureIsCopiedAsLongAsAsked()
{
    QFETCH(QString, picture);
    QFETCH(double, seconds);
    QFETCH(QString, codec);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("cam0_1.ts");

    // Copying rather than encoding means the codec probed below is that of the stored picture, not
    // of an encoder run here.
    QVERIFY(runFfmpeg(QStringList{"-v", "error"} + encodedPicture(picture, seconds)
                      + QStringList{"-c", "copy", "-f", "mpegts", path}));

    const MediaInfo info = probeMedia(path);
    QCOMPARE(info.codecNames, QStringList{codec});
    // A cut by copy keeps the few frames that are stored before the cut but shown after it.
    QVERIFY2(qAbs(info.seconds - seconds) < 0.3, qPrintable(QString::number(info.seconds)));
}

void TestMediaFixtures::splitPiecesAreWholePacketsWithRunningTimestamps()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString whole = dir.filePath("whole.ts");
    QVERIFY(makeTransportStream(whole, 3));
    const QStringList pieces{dir.filePath("cam0_logger_5_0.ts"), dir.filePath("cam0_logger_5_1.ts"),
                             dir.filePath("cam0_logger_5_2.ts")};

    QVERIFY(splitTransportStream(whole, pieces));

    QByteArray joined;
    // Below any expected start, so that a first piece starting at 0 still counts as later.
    double previousStart = -1;
    for (const QString &piece : pieces) {
        QFile file(piece);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.isEmpty());
        // A transport stream packet is 188 bytes; a remainder means a packet was cut in two
        // between pieces.
        QCOMPARE(bytes.size() % 188, 0);
        joined += bytes;
        const double start = probeMedia(piece).startSeconds;
        QVERIFY2(start > previousStart, qPrintable(piece + " starts at " + QString::number(start)));
        previousStart = start;
    }
    QFile original(whole);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Joined in order, the pieces must give back the whole recording, with no byte lost, repeated
    // or moved.
    QVERIFY(joined == original.readAll());
}

void TestMediaFixtures::splitRefusesMorePiecesThanPackets()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tiny = dir.filePath("tiny.ts");
    QFile file(tiny);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One packet's worth of 'G' (0x47), the transport stream sync byte. Two pieces are asked for
    // below, so one would have to stay empty.
    QVERIFY(file.write(QByteArray(188, 'G')) == 188);
    // Closing flushes the buffered bytes, so the splitter sees the full packet on disk.
    file.close();

    QVERIFY(!splitTransportStream(tiny, {dir.filePath("a.ts"), dir.filePath("b.ts")}));
}

void TestMediaFixtures::standInShadowsRealToolOnlyWhilePathIsSet()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!installStandInTool(dir.path(), "stdout stand-in\nappend-args " + dir.filePath("arguments")).isEmpty());
    const QByteArray pathBefore = qgetenv("PATH");

    // Starts ffmpeg by its bare name, so each call searches PATH afresh. If it does not start, the
    // line is empty and the comparisons below fail.
    const auto versionLine = [] {
        QProcess process;
        process.start("ffmpeg", {"-version"});
        process.waitForFinished();
        return process.readAllStandardOutput().split('\n').first().trimmed();
    };
    QByteArray shadowed;
    withPathPrepended(dir.path(), [&] { shadowed = versionLine(); });

    QCOMPARE(shadowed, QByteArray("stand-in"));
    QCOMPARE(readFile(dir.filePath("arguments")), QByteArray("-version\n"));
    QCOMPARE(qgetenv("PATH"), pathBefore);
    QVERIFY(versionLine().startsWith("ffmpeg version"));
}

void TestMediaFixtures::sameBytesOnOneCoreAsOnAll_data()
{
    QTest::addColumn<QString>("picture"); // a picture encoded by the build; empty for a fixture made here

    QTest::newRow("H.264 picture") << "h264-640x360-1500k";
    QTest::newRow("small H.264 picture") << "h264-160x120-60k";
    QTest::newRow("HEVC picture") << "hevc-640x360-1500k";
    // The empty name selects the branch that makes the recording twice instead of using a built
    // picture.
    QTest::newRow("MPEG-2 and MP2 recording") << QString();
}

// An encoder's bytes follow its thread count; a fixture must not follow the machine's cores.
void TestMediaFixtures::sameBytesOnOneCoreAsOnAll()
{
    QFETCH(QString, picture);
    const QString taskset = oneCoreLauncher();
    if (taskset.isEmpty())
        QSKIP("needs Linux, taskset and more than one core");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString onAll = dir.filePath("all.ts");
    const QString onOne = dir.filePath("one.ts");

    if (picture.isEmpty()) {
        QVERIFY(makeTransportStream(onAll, 2));
        onOneCore(taskset, [&] { QVERIFY(makeTransportStream(onOne, 2)); });
    } else {
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_BUILT_PICTURES "/") + picture + QStringLiteral(".ts"), onAll));
        QProcess encoder;
        // The core binding is inherited by child processes, so it reaches the ffmpeg that the
        // CMake script starts. The -D values must come before -P, or the script would not see
        // them.
        encoder.start(taskset, {"-c", "0", VELMOR_CMAKE, "-DFFMPEG=" VELMOR_HOST_FFMPEG, "-DPICTURE=" + picture,
                                "-DOUTPUT=" + onOne, "-P", VELMOR_ENCODE_PICTURE});
        QVERIFY(encoder.waitForFinished(120000));
        QVERIFY2(encoder.exitCode() == 0, encoder.readAllStandardError().constData());
    }

    const QByteArray bytes = readFile(onAll);
    // readFile returns an empty array on failure, and two empty arrays are equal; the minimum size
    // keeps missing files from passing as identical.
    QVERIFY(bytes.size() > 10000);
    QVERIFY2(bytes == readFile(onOne), "the fixture's bytes follow the number of cores");
}

QTEST_GUILESS_MAIN(TestMediaFixtures)
#include "tst_mediafixtures.moc"
