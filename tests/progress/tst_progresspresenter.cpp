// A run's progress as any presenter sees it, a terminal's as much as a window's.
#include "jobs/job.h"
#include "join/splitrun.h"
#include "progress/progresspresenter.h"
#include "progress/runprogress.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Keeps every call, in order.
class RecordingPresenter : public ProgressPresenter
{
public:
    void showStatus(const QString &text) override { calls << QStringLiteral("status ") + text; }
    void clearStatus() override { calls << QStringLiteral("clear"); }
    void showShare(double fraction) override { calls << QStringLiteral("share %1").arg(fraction); }
    void showEnd(bool failed) override { calls << (failed ? QStringLiteral("end failed") : QStringLiteral("end clean")); }

    QStringList calls;
};

Job jobFor(const QString &name, qint64 bytes)
{
    return Job{QStringLiteral("ffmpeg"), QStringList(), name, bytes};
}

} // namespace

class TestProgressPresenter : public QObject
{
    Q_OBJECT

private slots:
    void runAsThePresenterSeesIt();
};

// Each item shows at once with the run's share by bytes; a stage that brings
// more work than was counted never makes the share go back; the end clears the
// words and says how the run ended.
void TestProgressPresenter::runAsThePresenterSeesIt()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RecordingPresenter presenter;
    RunProgress progress(presenter);

    progress.runStarted(folder.path() + QLatin1Char('/'), {});
    QCOMPARE(presenter.calls, QStringList{"clear"});

    presenter.calls.clear();
    progress.videoConversionsQueued({jobFor(QStringLiteral("cam0_1.ts"), 1000), jobFor(QStringLiteral("cam0_2.ts"), 3000)});
    progress.conversionStarted(0);
    progress.conversionStarted(1);
    QCOMPARE(presenter.calls, (QStringList{"status Converting cam0_1.ts · file 1 of 2 · 0%", "share 0",
                                           "status Converting cam0_2.ts · file 2 of 2 · 25%", "share 0.25"}));

    presenter.calls.clear();
    progress.audioConversionsQueued({jobFor(QStringLiteral("audio.raw"), 20000)});
    progress.conversionStarted(0);
    QCOMPARE(presenter.calls, (QStringList{"status Converting audio.raw · file 1 of 1 · 25%", "share 0.25"}));

    presenter.calls.clear();
    progress.runEnded(true);
    QCOMPARE(presenter.calls, (QStringList{"clear", "end failed"}));
}

QTEST_GUILESS_MAIN(TestProgressPresenter)
#include "tst_progresspresenter.moc"
