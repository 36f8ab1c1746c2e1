/*
 * Checks which folder is picked for a user's files: the offered location, or the temporary folder
 * with fellBack set. The rows of rule() feed plain strings to chooseUserFolder, so the machine's
 * own environment plays no part in them. fromTheEnvironment() goes through userFolder and
 * QStandardPaths instead, with HOME and the variables that compete with it replaced first.
 */
#include "support/scopedvariable.h"
#include "ui/userfolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(UserFolder)

char *toString(const UserFolder &folder)
{
    // QTest frees this text with delete[] once it is printed, so it must be a qstrdup copy and not
    // the temporary's own buffer. UserFolder{"/tmp", true} prints as "/tmp (fell back)".
    return qstrdup(QStringLiteral("%1%2").arg(folder.path, folder.fellBack ? QStringLiteral(" (fell back)") : QString())
                       .toUtf8().constData());
}

class TestUserFolder : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void fromTheEnvironment_data();
    void fromTheEnvironment();
};

void TestUserFolder::rule_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("home");
    QTest::addColumn<UserFolder>("expected");

    const QString temporary = QStringLiteral("/tmp");
    QTest::newRow("in the user's home") << "/home/ann/.cache" << "/home/ann" << UserFolder{"/home/ann/.cache", false};
    QTest::newRow("set outside the home") << "/var/cache/ann" << "/home/ann" << UserFolder{"/var/cache/ann", false};
    // "/.cache" does lie under "/", yet a root home counts as no home, so the fallback is
    // expected.
    QTest::newRow("the home is the root") << "/.cache" << "/" << UserFolder{temporary, true};
    QTest::newRow("no home at all") << "/.local/share/velmor" << "" << UserFolder{temporary, true};
    // Without a home of its own nothing tells the user's folders from everyone's.
    QTest::newRow("no home, set elsewhere") << "/var/cache/ann" << "/" << UserFolder{temporary, true};
    QTest::newRow("no location") << "" << "/home/ann" << UserFolder{temporary, true};
    QTest::newRow("the root itself") << "/" << "/home/ann" << UserFolder{temporary, true};
}

void TestUserFolder::rule()
{
    QFETCH(QString, location);
    QFETCH(QString, home);
    QFETCH(UserFolder, expected);

    // The fallback goes in as "/tmp/" and is expected back as "/tmp", so each fallback row also
    // checks that the trailing slash is dropped.
    QCOMPARE(chooseUserFolder(location, home, QStringLiteral("/tmp/")), expected);
}

void TestUserFolder::fromTheEnvironment_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("withHome");

    QTest::newRow("cache, home set") << int(QStandardPaths::GenericCacheLocation) << true;
    QTest::newRow("cache, no home") << int(QStandardPaths::GenericCacheLocation) << false;
    QTest::newRow("data, home set") << int(QStandardPaths::AppLocalDataLocation) << true;
    QTest::newRow("data, no home") << int(QStandardPaths::AppLocalDataLocation) << false;
}

// What Qt itself makes of HOME, however it derives each location from it.
void TestUserFolder::fromTheEnvironment()
{
    QFETCH(int, location);
    QFETCH(bool, withHome);
#ifdef Q_OS_WIN
    QSKIP("the user's folders are the shell's known folders on Windows; HOME, the XDG variables and TMPDIR cannot move them");
#endif

    QTemporaryDir home;
    QTemporaryDir temporary;
    QVERIFY(home.isValid() && temporary.isValid());
    // Declared after both directories, so these variables are destroyed before the directories are
    // removed.
    const ScopedVariable homeVariable("HOME", withHome ? QFile::encodeName(home.path()) : QByteArray());
    // On Linux a set XDG variable takes precedence over HOME, so one from the tester's session
    // would decide the result.
    const ScopedVariable cacheVariable("XDG_CACHE_HOME", QByteArray());
    const ScopedVariable dataVariable("XDG_DATA_HOME", QByteArray());
    const ScopedVariable temporaryVariable("TMPDIR", QFile::encodeName(temporary.path()));
    const UserFolder folder = userFolder(QStandardPaths::StandardLocation(location));

    if (withHome) {
        QVERIFY2(folder.path.startsWith(home.path() + QLatin1Char('/')), qPrintable(folder.path));
        QVERIFY(!folder.fellBack);
    } else {
        // The extra parentheses keep the macro from splitting the braces at their comma.
        QCOMPARE(folder, (UserFolder{temporary.path(), true}));
    }
}

QTEST_GUILESS_MAIN(TestUserFolder)
#include "tst_userfolder.moc"
