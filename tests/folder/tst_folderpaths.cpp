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
    QTest::newRow("plain") << "D:/card" << "D:/card/";
    QTest::newRow("trailing slash") << "D:/card/" << "D:/card/";
    QTest::newRow("empty field is relative") << "" << "./";
#ifdef Q_OS_WIN
    QTest::newRow("drive root keeps its slash") << "D:/" << "D://";
    QTest::newRow("native separators") << "D:\\card" << "D:/card/";
#else
    QTest::newRow("root keeps its slash") << "/" << "//";
#endif
}

void TestFolderPaths::folderPrefix()
{
    QFETCH(QString, fieldText);
    QFETCH(QString, prefix);
    QCOMPARE(::folderPrefix(fieldText), prefix);
}

void TestFolderPaths::droppedUrl()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString card = dir.path() + QStringLiteral("/my card");
    QVERIFY(QDir().mkpath(card));
    QFile file(card + QStringLiteral("/cam0_12.ts"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QCOMPARE(folderForDroppedUrl(QUrl::fromLocalFile(file.fileName())), card);
    QCOMPARE(folderForDroppedUrl(QUrl::fromLocalFile(card)), card);
    QCOMPARE(folderForDroppedUrl(QUrl::fromLocalFile(card + QLatin1Char('/'))), card);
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
    QCOMPARE(::folderFromArguments({program, card + QStringLiteral("/gone"), card}), card);
    QCOMPARE(::folderFromArguments({program}), QString());
    QCOMPARE(::folderFromArguments({file.fileName()}), QString());
    QCOMPARE(::folderFromArguments({program, card + QStringLiteral("/gone")}), QString());
}

QTEST_GUILESS_MAIN(TestFolderPaths)
#include "tst_folderpaths.moc"
