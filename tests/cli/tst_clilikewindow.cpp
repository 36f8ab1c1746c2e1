/*
 * Fills one card with small recordings, copies it to a second, runs the first through MainWindow
 * and the second through the command line program as a process of its own, then compares the two
 * folders by file names and by content.
 */
#include "support/mediafixtures.h"
#include "support/scratchcard.h"
#include "support/testfiles.h"
#include "ui/mainwindow.h"
#include "ui/runfixture.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

// The command line runs the window's own run: on one card, both leave the same files.
class TestCliLikeWindow : public QObject
{
    Q_OBJECT

private slots:
    void sameFilesAsTheWindow();
};

void TestCliLikeWindow::sameFilesAsTheWindow()
{
    ScratchCard forWindow(QStringLiteral("SD card"));
    ScratchCard forCli(QStringLiteral("SD card"));
    QVERIFY(forWindow.isValid() && forCli.isValid());
    const QString windowCard = forWindow.card();
    // Three segments of one recording; the joined result is looked for below as cam0_12.mp4.
    QVERIFY(makeSplitRecording({windowCard + "/cam0_logger_12_0.ts", windowCard + "/cam0_logger_12_1.ts",
                                windowCard + "/cam0_logger_12_2.ts"},
                               3.0));
    QVERIFY(makeTransportStream(windowCard + "/cam1_7.ts", 1.0));
    QVERIFY(makeRawAudio(windowCard + "/audio1.raw", 1.0));
    // An earlier run's output, replaced by both.
    QVERIFY(writeFile(windowCard + "/audio1.wav", QByteArray("earlier")));
    // Listed before either run, so only the input files are copied and dated.
    const QStringList cardFiles = QDir(windowCard).entryList(QDir::Files, QDir::Name);
    // Both cards dated alike, as copied without their dates: the outputs carry the
    // recordings' times, which would otherwise be those of the copies.
    const QDateTime recorded(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);
    for (const QString &name : cardFiles) {
        QVERIFY(QFile::copy(windowCard + QLatin1Char('/') + name, forCli.card() + QLatin1Char('/') + name));
        for (const QString &card : {windowCard, forCli.card()}) {
            QFile file(card + QLatin1Char('/') + name);
            // setFileTime() works only on an open file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(recorded, QFileDevice::FileModificationTime));
            QVERIFY(file.setFileTime(recorded, QFileDevice::FileAccessTime));
        }
    }

    MainWindow window;
    window.show();
    // The counterpart of --fully-automatic below; both runs must be given the same choice for
    // their results to be comparable.
    runfixture::child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    RUN_FOLDER(window, windowCard);
    QCOMPARE(runfixture::statusOf(window), QStringLiteral("Successful!"));

    QProcess cli;
    cli.start(QStringLiteral(VELMOR_CLI), {QStringLiteral("--fully-automatic"), forCli.card()});
    QVERIFY(cli.waitForFinished(120000));
    QCOMPARE(cli.exitCode(), 0);

    const QStringList windowFiles = QDir(windowCard).entryList(QDir::Files, QDir::Name);
    // Names first: an output that only one side wrote fails here, before the contents are
    // compared.
    QCOMPARE(QDir(forCli.card()).entryList(QDir::Files, QDir::Name), windowFiles);
    // Without this, two runs that both wrote nothing would count as equal.
    QVERIFY(windowFiles.contains(QStringLiteral("cam0_12.mp4")));
    for (const QString &name : windowFiles)
        QVERIFY2(readFile(windowCard + QLatin1Char('/') + name) == readFile(forCli.card() + QLatin1Char('/') + name),
                 qPrintable(name));
}

QTEST_MAIN(TestCliLikeWindow)
#include "tst_clilikewindow.moc"
