#include "runfixture.h"
#include "support/modalboxes.h"
#include "support/standintools.h"
#include "ui/mainwindow.h"

#include <QTemporaryDir>

#include <csignal>

using namespace runfixture;

namespace {

const QString closeQuestion = QStringLiteral(
    "A conversion is still running.\n\nStop it and quit? Files already finished are kept; "
    "the file being written now is discarded and its source is left untouched.");

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Answers the close question with closeAnswer and every other question with No,
// so that a box the run raises itself never gets the answer meant for closing.
void answerByTitle(ModalBoxAnswerer &answerer, QMessageBox::StandardButton closeAnswer)
{
    answerer.beforeAnswer = [&answerer, closeAnswer](QMessageBox *box) {
        answerer.answerNext(box->windowTitle() == QLatin1String("Conversion Running") ? closeAnswer
                                                                                       : QMessageBox::No);
    };
}

} // namespace

class TestCloseRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closeBetweenRunsAsksNothing();
    void closeDuringConversion();
    void closeDuringJoin();
    void closeDeclinedLetsRunFinish();

private:
    QString path(const QString &name) const { return card + QLatin1Char('/') + name; }

    QTemporaryDir *scratch = nullptr;
    QString card;
    QString toolsDir;
};

void TestCloseRun::init()
{
    scratch = new QTemporaryDir;
    QVERIFY(scratch->isValid());
    card = scratch->path() + QStringLiteral("/card");
    toolsDir = scratch->path() + QStringLiteral("/tools");
    QVERIFY(QDir().mkpath(card));
    QVERIFY(QDir().mkpath(toolsDir));
}

void TestCloseRun::cleanup()
{
    delete scratch;
    scratch = nullptr;
}

void TestCloseRun::closeBetweenRunsAsksNothing()
{
    MainWindow window;
    window.show();
    RUN_FOLDER(window, card);
    ModalBoxAnswerer answerer;
    QVERIFY(window.close());
    QVERIFY(answerer.seen.isEmpty());
}

void TestCloseRun::closeDuringConversion()
{
    const QByteArray source(188 * 100, 'G');
    for (const QString &name : {"cam0_1.ts", "cam0_2.ts", "audio.raw"})
        QVERIFY(writeFile(path(name), source));
    const QString pidFile = scratch->path() + QStringLiteral("/tool.pid");
    // A conversion that has written part of its output and then takes its time.
    QVERIFY(!writeStandInTool(toolsDir, QStringLiteral("ffmpeg"),
                              fakeTool(QStringLiteral("echo $$ > \"%1\"; head -c 100 \"$in\" > \"$out\"; exec sleep 60")
                                           .arg(pidFile))).isEmpty());

    auto *const window = new MainWindow;
    window->show();
    ModalBoxAnswerer answerer;
    answerByTitle(answerer, QMessageBox::Yes);
    withPathPrepended(toolsDir, [&] {
        child<QLineEdit>(*window, "lineEdit")->setText(card);
        child<QPushButton>(*window, "startButton")->click();
        QTRY_VERIFY(QFile::exists(pidFile) && QFile::exists(path("cam0_1.mp4.partial")));
    });
    const qint64 pid = readFile(pidFile).trimmed().toLongLong();
    QVERIFY(processAlive(pid));

    QVERIFY(window->close());
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.first().text, closeQuestion);
    QCOMPARE(answerer.seen.first().defaultButton, QMessageBox::No);
    QVERIFY(!processAlive(pid));
    delete window;
    QCoreApplication::processEvents();

    QCOMPARE(partialsIn(card), QStringList());
    QCOMPARE(QDir(card).entryList(QDir::Files), (QStringList{"audio.raw", "cam0_1.ts", "cam0_2.ts"}));
    for (const QString &name : {"cam0_1.ts", "cam0_2.ts", "audio.raw"})
        QCOMPARE(readFile(path(name)), source);
}

void TestCloseRun::closeDuringJoin()
{
    // Big enough that the join is still copying when the window is closed.
    const QByteArray segment(4 * 1024 * 1024 - 4 * 1024 * 1024 % 188, 'G');
    QStringList segments;
    for (int i = 0; i < 100; ++i) {
        segments << QStringLiteral("cam0_logger_3_%1.ts").arg(i);
        QVERIFY(writeFile(path(segments.last()), segment));
    }

    auto *const window = new MainWindow;
    window->show();
    ModalBoxAnswerer answerer;
    answerByTitle(answerer, QMessageBox::Yes);
    child<QLineEdit>(*window, "lineEdit")->setText(card);
    child<QPushButton>(*window, "startButton")->click();
    QTRY_VERIFY(logOf(*window).contains(QStringLiteral("Adding cam0_logger_3_0.ts")));

    QVERIFY(window->close());
    QCOMPARE(answerer.seen.first().text, closeQuestion);
    delete window;
    QCoreApplication::processEvents();

    QCOMPARE(partialsIn(card), QStringList());
    QStringList expected = segments;
    if (QFile::exists(path("cam0_3.ts"))) // the join may have finished just before the close
        expected << QStringLiteral("cam0_3.ts");
    QStringList files = QDir(card).entryList(QDir::Files);
    files.sort();
    expected.sort();
    QCOMPARE(files, expected);
    for (const QString &name : qAsConst(segments))
        QCOMPARE(QFileInfo(path(name)).size(), qint64(segment.size()));
}

void TestCloseRun::closeDeclinedLetsRunFinish()
{
    QVERIFY(writeFile(path("cam0_1.ts"), QByteArray(188 * 10, 'G')));
    const QString goFile = scratch->path() + QStringLiteral("/go");
    // Waits until the test lets it finish, so the close surely comes mid-conversion.
    QVERIFY(!writeStandInTool(toolsDir, QStringLiteral("ffmpeg"),
                              fakeTool(QStringLiteral("while [ ! -e \"%1\" ]; do sleep 0.05; done; cp \"$in\" \"$out\"")
                                           .arg(goFile))).isEmpty());

    MainWindow window;
    window.show();
    ModalBoxAnswerer answerer;
    answerByTitle(answerer, QMessageBox::No);
    withPathPrepended(toolsDir, [&] {
        child<QLineEdit>(window, "lineEdit")->setText(card);
        child<QPushButton>(window, "startButton")->click();
        QTRY_VERIFY(logOf(window).contains(QStringLiteral("Converting cam0_1.ts to mp4")));
        QVERIFY(!window.close());
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(window.isVisible());
        QVERIFY(writeFile(goFile, ""));
        QTRY_COMPARE(statusOf(window), QStringLiteral("Successful!"));
    });
    QVERIFY(QFile::exists(path("cam0_1.mp4")));
}

QTEST_MAIN(TestCloseRun)
#include "tst_closerun.moc"
