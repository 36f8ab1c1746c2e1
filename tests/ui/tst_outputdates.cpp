// Every output of a run dated like its recording, and every MP4 saying when that
// began: a dated card run through the window with the real tool.
#include "runfixture.h"
#include "support/filedates.h"
#include "support/mediafixtures.h"
#include "support/scratchcard.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QDateTime>
#include <QMap>
#include <QRegularExpression>

#include <optional>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

using namespace runfixture;

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int millisecond = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond), Qt::UTC);
}

// As ffprobe shows an MP4's creation time: whole seconds, rounded down.
QString creationTag(const QDateTime &start)
{
    return QDateTime::fromSecsSinceEpoch(start.toSecsSinceEpoch(), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
}

QDateTime lessSeconds(const QDateTime &time, double seconds)
{
    return time.addMSecs(-qRound64(seconds * 1000));
}

QStringList noteLines(const QString &log)
{
    QStringList notes;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("NOTE: ")))
            notes << line;
    }
    return notes;
}

bool faultShimLoaded()
{
#ifdef Q_OS_UNIX
    return ::dlsym(RTLD_DEFAULT, "faultshim_loaded") != nullptr;
#else
    return false;
#endif
}

} // namespace

class TestOutputDates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyOutputDatedLikeItsRecording();
    void refusedDatesCostOneNote();

private:
    // A run of segments cut from one recording of the given length, each dated as given.
    void makeRun(const QStringList &names, double seconds, const QList<QDateTime> &accessed,
                 const QList<QDateTime> &modified);
    // A recording of the given length, dated as given; its length as ffprobe reads it
    // goes into the table of lengths (taken before it is dated: a read moves its access time on).
    void makeRecording(const QString &name, double seconds, const QDateTime &accessed, const QDateTime &modified);
    // When a recording began, from what this system keeps of its birth and from its length.
    QDateTime startOf(const QString &name) const;
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }

    std::optional<ScratchCard> scratch;
    QString card;
    QMap<QString, double> lengths;
};

void TestOutputDates::init()
{
    scratch.emplace(QStringLiteral("card"));
    QVERIFY(scratch->isValid());
    card = scratch->card();
}

void TestOutputDates::cleanup()
{
    scratch.reset();
}

void TestOutputDates::makeRun(const QStringList &names, double seconds, const QList<QDateTime> &accessed,
                              const QList<QDateTime> &modified)
{
    QStringList pieces;
    for (const QString &name : names)
        pieces << path(name);
    QVERIFY(makeSplitRecording(pieces, seconds));
    lengths.insert(names.first(), probeMedia(pieces.first()).seconds);
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(setFileDates(pieces.at(i), accessed.at(i), modified.at(i)));
}

void TestOutputDates::makeRecording(const QString &name, double seconds, const QDateTime &accessed,
                                    const QDateTime &modified)
{
    QVERIFY(makeTransportStream(path(name), seconds));
    lengths.insert(name, probeMedia(path(name)).seconds);
    QVERIFY(setFileDates(path(name), accessed, modified));
}

// The modifications at half a second keep a difference of a frame in how a length is
// read from changing the second.
QDateTime TestOutputDates::startOf(const QString &name) const
{
    const FileDates dates = fileDatesOf(path(name));
    if (dates.born.isValid() && dates.born < dates.modified)
        return dates.born;
    return lessSeconds(dates.modified, lengths.value(name));
}

// A joined run whose first segment keeps its birth, one copied without its dates, an
// unsplit recording copied so too, one dated before any recording unit, and raw audio.
void TestOutputDates::everyOutputDatedLikeItsRecording()
{
    // Made now and last written an hour from now: on Linux a birth before the
    // modification is made so, as a recorder makes one.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList kept{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts", "cam0_logger_12_2.ts"};
    QList<QDateTime> keptModified;
    QList<QDateTime> keptAccessed;
    for (int i = 0; i < kept.size(); ++i) {
        keptModified << now.addSecs(3600 + 10 * i).addMSecs(500);
        keptAccessed << now.addSecs(1800 + i);
    }
    makeRun(kept, 3.0, keptAccessed, keptModified);
    // Gaps between the segments: the end of the run less its length is not its start.
    const QStringList copied{"cam2_logger_3_0.ts", "cam2_logger_3_1.ts", "cam2_logger_3_2.ts"};
    makeRun(copied, 3.0, {utc(2026, 5, 5, 8, 0, 0), utc(2026, 5, 5, 8, 0, 1), utc(2026, 5, 5, 8, 0, 2)},
            {utc(2026, 5, 4, 10, 0, 1, 500), utc(2026, 5, 4, 10, 0, 30, 500), utc(2026, 5, 4, 10, 1, 0, 500)});
    makeRecording(QStringLiteral("cam1_7.ts"), 2.0, utc(2026, 5, 6, 7, 0, 0), utc(2026, 5, 4, 11, 0, 0, 500));
    makeRecording(QStringLiteral("cam1_9.ts"), 2.0, utc(1975, 3, 1, 10, 0, 0), utc(1975, 3, 1, 10, 0, 0, 500));
    QVERIFY(makeRawAudio(path("audio1.raw"), 1.5));
    QVERIFY(setFileDates(path("audio1.raw"), utc(2026, 5, 4, 9, 30, 0), utc(2026, 5, 4, 9, 0, 0, 500)));

    const QDateTime keptStart = startOf(kept.first());
    const QDateTime copiedStart = startOf(copied.first());
    const QDateTime cam17Start = startOf(QStringLiteral("cam1_7.ts"));
    const QDateTime cam19Start = startOf(QStringLiteral("cam1_9.ts"));
    const QDateTime audioStart = lessSeconds(utc(2026, 5, 4, 9, 0, 0, 500), 1.5);
    const FileDates keptBirth = fileDatesOf(path(kept.first()));
#ifdef Q_OS_LINUX
    QVERIFY2(keptBirth.born.isValid(), "the scratch folder's file system keeps no birth times");
    QCOMPARE(keptStart, keptBirth.born);
    QVERIFY(fileDatesOf(path(copied.first())).born > utc(2026, 5, 4, 10, 0, 1, 500));
#endif
    QCOMPARE(copiedStart.toSecsSinceEpoch(), utc(2026, 5, 4, 10, 0, 0).toSecsSinceEpoch());
    // Where that start is the first segment's birth, the joined file is made in a later
    // second, so that its own birth cannot pass for it.
    if (keptStart == keptBirth.born)
        QTRY_VERIFY(QDateTime::currentSecsSinceEpoch() > keptStart.toSecsSinceEpoch());

    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    RUN_FOLDER(window, card);
    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    // The segments are gone: the joined files' MP4s had their starts from the run.
    QVERIFY(!QFile::exists(path(kept.first())));
    QVERIFY(!QFile::exists(path(copied.first())));

    // Looked at before anything here reads them, which would move their access times on.
    struct Expected
    {
        QString output;
        QDateTime accessed; // invalid: not looked at
        QDateTime modified;
        QDateTime start;
    };
    // A joined file is read by its conversion after it was dated; its MP4 shows what it had.
    const QList<Expected> expected{
        {"cam0_12.ts", QDateTime(), keptModified.last(), keptStart},
        {"cam0_12.mp4", keptAccessed.last(), keptModified.last(), keptStart},
        {"cam2_3.ts", QDateTime(), utc(2026, 5, 4, 10, 1, 0, 500), copiedStart},
        {"cam2_3.mp4", utc(2026, 5, 5, 8, 0, 2), utc(2026, 5, 4, 10, 1, 0, 500), copiedStart},
        {"cam1_7.mp4", utc(2026, 5, 6, 7, 0, 0), utc(2026, 5, 4, 11, 0, 0, 500), cam17Start},
        {"cam1_9.mp4", utc(1975, 3, 1, 10, 0, 0), utc(1975, 3, 1, 10, 0, 0, 500), cam19Start},
        {"audio1.wav", utc(2026, 5, 4, 9, 30, 0), utc(2026, 5, 4, 9, 0, 0, 500), audioStart},
    };
    // Windows makes each output when its recording began; Linux sets no birth, and Wine keeps none.
    const bool birthsSet = keepsSetBirthTimes(scratch->path());
    if (!birthsSet)
        qInfo("This system keeps no creation time that is set, so the outputs' are not looked at.");
    for (const Expected &output : expected) {
        const FileDates dates = fileDatesOf(path(output.output));
        if (output.accessed.isValid())
            QCOMPARE(dates.accessed, output.accessed);
        QCOMPARE(dates.modified, output.modified);
        if (birthsSet)
            QCOMPARE(dates.born, output.start);
    }

    const QList<QPair<QString, QDateTime>> mp4s{{"cam0_12.mp4", keptStart},
                                                {"cam2_3.mp4", copiedStart},
                                                {"cam1_7.mp4", cam17Start}};
    for (const auto &mp4 : mp4s) {
        const MediaInfo info = probeMedia(path(mp4.first));
        QCOMPARE(info.streamKinds, QStringList({"video", "audio"}));
        QCOMPARE(info.creationTime, creationTag(mp4.second));
        QCOMPARE(info.streamCreationTimes, QStringList({creationTag(mp4.second), creationTag(mp4.second)}));
    }
    // A start no recording can have is not written as one.
    const MediaInfo senseless = probeMedia(path("cam1_9.mp4"));
    QCOMPARE(senseless.creationTime, QString());
    QCOMPARE(senseless.streamCreationTimes, QStringList({QString(), QString()}));

    const QString note = QStringLiteral("NOTE: cam1_9.mp4 does not say when it was recorded - the dates of cam1_9.ts "
                                        "put the recording's start at %1 UTC, before 1980, which cannot be right (was "
                                        "the unit's clock set?). Its file dates are those of cam1_9.ts all the same")
                             .arg(cam19Start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QCOMPARE(noteLines(logOf(window)), QStringList{note});
}

// A file system that will not take a file's dates costs one note for the whole run,
// and nothing of any output.
void TestOutputDates::refusedDatesCostOneNote()
{
    if (!faultShimLoaded())
        QSKIP("the fault shim that refuses dates is preloaded on Linux only");
    const QStringList segments{"cam0_logger_12_0.ts", "cam0_logger_12_1.ts"};
    const QDateTime recorded = utc(2026, 5, 4, 10, 0, 0);
    makeRun(segments, 2.0, {recorded, recorded}, {recorded, recorded});
    QVERIFY(makeTransportStream(path("cam1_7.ts"), 1.0));
    QVERIFY(setFileDates(path("cam1_7.ts"), recorded, recorded));
    QVERIFY(makeRawAudio(path("audio1.raw"), 1.0));
    QVERIFY(setFileDates(path("audio1.raw"), recorded, recorded));

    MainWindow window;
    window.show();
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    const QDateTime runStart = QDateTime::currentDateTimeUtc().addSecs(-1);
    qputenv("FAULTSHIM_NO_TIMES", "1");
    RUN_FOLDER(window, card);
    qunsetenv("FAULTSHIM_NO_TIMES");

    QCOMPARE(statusOf(window), QStringLiteral("Successful!"));
    QCOMPARE(noteLines(logOf(window)),
             QStringList{"NOTE: cam0_12.ts could not be dated like its recording - Operation not permitted. This "
                         "folder's file system does not take file dates (some network and FUSE mounts do not), so the "
                         "outputs of this run may carry the time they were written instead; they are complete all "
                         "the same"});
    for (const QString &output : QStringList{"cam0_12.ts", "cam0_12.mp4", "cam1_7.mp4", "audio1.wav"})
        QVERIFY2(fileDatesOf(path(output)).modified >= runStart, qPrintable(output));
    // Refused a date, each output is still the whole recording.
    const MediaInfo joined = probeMedia(path("cam0_12.mp4"));
    QCOMPARE(joined.streamKinds, QStringList({"video", "audio"}));
    QVERIFY2(qAbs(joined.seconds - 2.0) < 0.1, qPrintable(QString::number(joined.seconds)));
    const MediaInfo audio = probeMedia(path("audio1.wav"));
    QVERIFY2(qAbs(audio.seconds - 1.0) < 0.01, qPrintable(QString::number(audio.seconds)));
}

QTEST_MAIN(TestOutputDates)
#include "tst_outputdates.moc"
