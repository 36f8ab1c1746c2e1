/*
 * Checks how a folder is derived from what the user gives: text typed in a field, a dropped URL or
 * the program's arguments. The first is plain text work and needs no such folder to exist, while
 * the other two look at the disk and so run on a temporary directory. An empty string means that
 * no folder was found.
 */
#include "folder/folderpaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestFolderPaths : public QObject
{
    Q_OBJECT

private slots:
    void folderPrefix_data();
    void folderPrefix();
    void droppedUrl();
    void folderFromArguments();
};

void TestFolderPaths::folderPrefix_data()
{
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QString>("prefix");
    // How the log shows the joined file cam0_3.ts in that folder, on Windows and elsewhere.
    QTest::addColumn<QString>("shownOnWindows");
    // Each row carries both spellings, and the test picks one by the separator of the system it
    // runs on.
    QTest::addColumn<QString>("shownElsewhere");

    QTest::newRow("plain") << "E:/card" << "E:/card/" << "E:\\card\\cam0_3.ts" << "E:/card/cam0_3.ts";
    QTest::newRow("trailing slash") << "E:/card/" << "E:/card/" << "E:\\card\\cam0_3.ts" << "E:/card/cam0_3.ts";
    // No doubled separator at a root: "E://cam0_3.ts" was shown before.
    QTest::newRow("drive root") << "E:/" << "E:/" << "E:\\cam0_3.ts" << "E:/cam0_3.ts";
    QTest::newRow("root") << "/" << "/" << "\\cam0_3.ts" << "/cam0_3.ts";
    QTest::newRow("mount point with trailing slash")
        << "/media/card/" << "/media/card/" << "\\media\\card\\cam0_3.ts" << "/media/card/cam0_3.ts";
    // An empty field must not become "/", which would point at the root of the disk.
    QTest::newRow("empty field is relative") << "" << "./" << ".\\cam0_3.ts" << "./cam0_3.ts";
#ifdef Q_OS_WIN
    // Only on Windows is a backslash a separator; elsewhere it may be part of a file name. The
    // last column is never compared there and stays empty.
    QTest::newRow("native separators") << "E:\\card" << "E:/card/" << "E:\\card\\cam0_3.ts" << "";
    QTest::newRow("native drive root") << "E:\\" << "E:/" << "E:\\cam0_3.ts" << "";
#endif
}

void TestFolderPaths::folderPrefix()
{
    QFETCH(QString, fieldText);
    QFETCH(QString, prefix);
    QFETCH(QString, shownOnWindows);
    QFETCH(QString, shownElsewhere);

    QCOMPARE(::folderPrefix(fieldText), prefix);
    const QString shown = QDir::separator() == QLatin1Char('\\') ? shownOnWindows : shownElsewhere;
    // The file name is appended directly, which works because the prefix already ends in a slash.
    QCOMPARE(QDir::toNativeSeparators(::folderPrefix(fieldText) + QStringLiteral("cam0_3.ts")), shown);
}

void TestFolderPaths::droppedUrl()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The space checks that the path survives the trip through a URL.
    const QString card = dir.path() + QStringLiteral("/my card");
    QVERIFY(QDir().mkpath(card));
    QFile file(card + QStringLiteral("/cam0_12.ts"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // A file stands for the folder that holds it, a folder for itself, and a trailing slash is
    // dropped.
    QCOMPARE(folderForDroppedUrl(QUrl::fromLocalFile(file.fileName())), card);
    QCOMPARE(folderForDroppedUrl(QUrl::fromLocalFile(card)), card);
    QCOMPARE(folderForDroppedUrl(QUrl::fromLocalFile(card + QLatin1Char('/'))), card);
    // URLs that are not local and paths that do not exist both give an empty string.
    QCOMPARE(folderForDroppedUrl(QUrl(QStringLiteral("https://example.org/cam0_12.ts"))), QString());
    QCOMPARE(folderForDroppedUrl(QUrl::fromLocalFile(card + QStringLiteral("/gone.ts"))), QString());
}

// "velmor FOLDER", and a folder or a file of one given by "Open with" or dropped onto the icon.
void TestFolderPaths::folderFromArguments()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString card = dir.path() + QStringLiteral("/-my card");
    QVERIFY(QDir().mkpath(card));
    QFile file(card + QStringLiteral("/cam0_12.ts"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString program = card + QStringLiteral("/velmor");

    QCOMPARE(::folderFromArguments({program, card}), card);
    QCOMPARE(::folderFromArguments({program, file.fileName()}), card);
    // An argument that does not exist is passed over, and the next one is tried.
    QCOMPARE(::folderFromArguments({program, card + QStringLiteral("/gone"), card}), card);
    QCOMPARE(::folderFromArguments({program}), QString());
    // The first argument is the program itself and is skipped, even when it names an existing file
    // as here.
    QCOMPARE(::folderFromArguments({file.fileName()}), QString());
    QCOMPARE(::folderFromArguments({program, card + QStringLiteral("/gone")}), QString());
}

QTEST_GUILESS_MAIN(TestFolderPaths)
#include "tst_folderpaths.moc"
