/*
 * Checks which path is used for the conversion tool and when the tool counts as missing. A copy
 * beside the application gives its full path; without one the bare name "ffmpeg" is left to the
 * search path. One test passes a temporary folder as the application's folder, while the others
 * run inside withPath and ask about the real application folder.
 */
#include "jobs/conversiontool.h"
#include "support/standintools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>


class TestConversionTool : public QObject
{
    Q_OBJECT

private slots:
    void pathInFolder_data();
    void pathInFolder();
    void missingFollowsPath_data();
    void missingFollowsPath();
    void copyBesideApplicationWinsOverPath();
    void hint();
};

void TestConversionTool::pathInFolder_data()
{
    QTest::addColumn<QString>("beside"); // what stands beside the application: "", "file" or "folder"
    QTest::addColumn<bool>("usesCopyBeside");

    QTest::newRow("nothing beside: left to the search path") << "" << false;
    QTest::newRow("a copy beside") << "file" << true;
    QTest::newRow("a folder under the tool's name counts as present") << "folder" << true;
}

void TestConversionTool::pathInFolder()
{
    QFETCH(QString, beside);
    QFETCH(bool, usesCopyBeside);

    QTemporaryDir applicationDir;
    QVERIFY(applicationDir.isValid());
    const QString copy = applicationDir.path() + QLatin1Char('/') + bundledToolFileName();
    if (beside == QLatin1String("file"))
        QVERIFY(!installStandInTool(applicationDir.path(), QString()).isEmpty());
    else if (beside == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(copy));

    QCOMPARE(conversionToolPathIn(applicationDir.path()), usesCopyBeside ? copy : QStringLiteral("ffmpeg"));
}

void TestConversionTool::missingFollowsPath_data()
{
    QTest::addColumn<bool>("onPath");
    QTest::newRow("on PATH") << true;
    QTest::newRow("neither beside nor on PATH") << false;
}

void TestConversionTool::missingFollowsPath()
{
    QFETCH(bool, onPath);

    QTemporaryDir pathDir;
    QVERIFY(pathDir.isValid());
    if (onPath)
        QVERIFY(!installStandInTool(pathDir.path(), QString()).isEmpty());

    withPath({pathDir.path()}, [&] {
        // The path is the bare name in both rows, so isConversionToolMissing is what tells whether
        // a search would find the tool.
        QCOMPARE(conversionToolPath(), QStringLiteral("ffmpeg"));
        QCOMPARE(isConversionToolMissing(), !onPath);
    });
}

void TestConversionTool::copyBesideApplicationWinsOverPath()
{
    QTemporaryDir emptyPath;
    QVERIFY(emptyPath.isValid());
    withPath({emptyPath.path()}, [&] {
        // Asking before the copy exists makes the later calls a check against a remembered answer.
        QVERIFY(isConversionToolMissing());

        // Put beside the running program, as an installer would: the next call sees it.
        const QString applicationDir = QCoreApplication::applicationDirPath();
        const QString copy = applicationDir + QLatin1Char('/') + bundledToolFileName();
        // A copy already standing here would spoil the result, and the cleanup below would delete
        // it.
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!installStandInTool(applicationDir, QString()).isEmpty());
        // The answers are kept and the copy removed before anything is compared: a failing check
        // returns at once and would leave the copy behind for other tests.
        const QString path = conversionToolPath();
        const bool missing = isConversionToolMissing();
        QFile::remove(copy);

        QCOMPARE(path, copy);
        QVERIFY(!missing);
    });
}

void TestConversionTool::hint()
{
    QCOMPARE(conversionToolHint(),
             QStringLiteral("ffmpeg.exe should have been installed alongside VELMOR. Reinstalling should restore it."));
}

// The application object created here is what applicationDirPath relies on.
QTEST_GUILESS_MAIN(TestConversionTool)
#include "tst_conversiontool.moc"
