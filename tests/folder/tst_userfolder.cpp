/*
 * Checks, with Qt Test, how a folder for the user's files is chosen and how the fallback folder is
 * claimed. The tests go from pure to real: one hands all four inputs straight to chooseUserFolder,
 * one lets userFolder work from a redirected environment, and one puts real entries on disk before
 * it calls claimPrivateFolder. Qt Test takes the rows of each test from the function with the same
 * name and the ending _data. The two tests that touch the system are skipped on Windows.
 */
#include "folder/privatefolder.h"
#include "folder/userfolder.h"
#include "support/scopedvariable.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

// Lets a UserFolder be stored in a QVariant, which addColumn and QFETCH need for the "expected"
// column.
Q_DECLARE_METATYPE(UserFolder)

char *toString(const UserFolder &folder)
{
    // QCOMPARE picks this overload for its failure message and frees the text with delete[], so it
    // has to come from qstrdup. A fallback reads "/tmp/velmor-1000 (fell back)".
    return qstrdup(QStringLiteral("%1%2").arg(folder.path, folder.fellBack ? QStringLiteral(" (fell back)") : QString())
                       .toUtf8().constData());
}

namespace {

// The user's id as the system numbers it; Windows names its users instead.
QString ownUserId()
{
#ifdef Q_OS_WIN
    return QString();
#else
    return QString::number(getuid());
#endif
}

} // namespace

class TestUserFolder : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void fromTheEnvironment_data();
    void fromTheEnvironment();
    void privateFolder_data();
    void privateFolder();
};

void TestUserFolder::rule_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("home");
    QTest::addColumn<UserFolder>("expected");

    // Put together from the temporary folder "/tmp/" and the id "1000" that rule() passes in.
    const QString fallback = QStringLiteral("/tmp/velmor-1000");
    QTest::newRow("in the user's home") << "/home/ann/.cache" << "/home/ann" << UserFolder{"/home/ann/.cache", false};
    QTest::newRow("set outside the home") << "/var/cache/ann" << "/home/ann" << UserFolder{"/var/cache/ann", false};
    // A home of "/" would put the cache straight into the root folder, so the location is refused
    // although it lies below the home.
    QTest::newRow("the home is the root") << "/.cache" << "/" << UserFolder{fallback, true};
    QTest::newRow("no home at all") << "/.local/share/velmor" << "" << UserFolder{fallback, true};
    // Without a home of its own nothing tells the user's folders from everyone's.
    QTest::newRow("no home, set elsewhere") << "/var/cache/ann" << "/" << UserFolder{fallback, true};
    QTest::newRow("no location") << "" << "/home/ann" << UserFolder{fallback, true};
    QTest::newRow("the root itself") << "/" << "/home/ann" << UserFolder{fallback, true};
}

void TestUserFolder::rule()
{
    QFETCH(QString, location);
    QFETCH(QString, home);
    QFETCH(UserFolder, expected);

    // The temporary folder ends in a slash here but has none in fromTheEnvironment, and both must
    // give exactly one separator before "velmor-".
    QCOMPARE(chooseUserFolder(location, home, QStringLiteral("/tmp/"), QStringLiteral("1000")), expected);
}

void TestUserFolder::fromTheEnvironment_data()
{
    // The enum value travels as a plain int and is cast back to StandardLocation by the test.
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
    const ScopedVariable homeVariable("HOME", withHome ? QFile::encodeName(home.path()) : QByteArray());
    // On Unix Qt prefers the XDG variables to HOME, so values inherited from the session running
    // the tests would otherwise decide the outcome.
    const ScopedVariable cacheVariable("XDG_CACHE_HOME", QByteArray());
    const ScopedVariable dataVariable("XDG_DATA_HOME", QByteArray());
    // QDir::tempPath follows TMPDIR on Unix, which makes the fallback's full path predictable and
    // keeps it out of the shared temporary folder.
    const ScopedVariable temporaryVariable("TMPDIR", QFile::encodeName(temporary.path()));
    const UserFolder folder = userFolder(QStandardPaths::StandardLocation(location));

    if (withHome) {
        // What follows the home is Qt's choice and differs by location, so just the start is
        // compared. The added slash keeps a sibling folder whose name merely begins like the home
        // from passing.
        QVERIFY2(folder.path.startsWith(home.path() + QLatin1Char('/')), qPrintable(folder.path));
        QVERIFY(!folder.fellBack);
    } else {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(folder, (UserFolder{temporary.path() + QStringLiteral("/velmor-") + ownUserId(), true}));
    }
}

void TestUserFolder::privateFolder_data()
{
    QTest::addColumn<QString>("standing"); // what stands at the folder's path beforehand
    QTest::addColumn<QString>("problem");  // said after the folder's path; empty when it is taken

    QTest::newRow("nothing yet") << "nothing" << "";
    QTest::newRow("the user's, private") << "own 0700" << "";
    QTest::newRow("the user's, open to the group") << "own 0770" << " can be written to by other users";
    QTest::newRow("the user's, open to all") << "own 0777" << " can be written to by other users";
    // Both the owner and the mode are wrong here; the owner is the one to be reported.
    QTest::newRow("another user's, open to all") << "another's 0777" << " belongs to another user";
    QTest::newRow("another user's, private") << "another's 0700" << " belongs to another user";
    // The link's target would pass by itself, so this row shows that the link is judged and not
    // what it points to.
    QTest::newRow("a link to a private folder of the user's") << "link" << " is a link";
    QTest::newRow("a file") << "file" << " is not a folder";
    QTest::newRow("no folder to make it in") << "no parent" << " cannot be made: No such file or directory";
}

// The fallback lies where every user can make anything: only a folder that is
// this user's alone may hold the user's logs and locks.
void TestUserFolder::privateFolder()
{
    QFETCH(QString, standing);
    QFETCH(QString, problem);
#ifdef Q_OS_WIN
    QSKIP("the user's own temporary folder on Windows is closed to other users; what stands there is taken as given");
#else
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    // The folder "gone" is not created, so making velmor-1000 inside it has to fail.
    const QString folder = temporary.filePath(standing == QLatin1String("no parent") ? QStringLiteral("gone/velmor-1000")
                                                                                     : QStringLiteral("velmor-1000"));
    const QByteArray name = QFile::encodeName(folder);
    const QString elsewhere = temporary.filePath(QStringLiteral("elsewhere"));
    QVERIFY(mkdir(QFile::encodeName(elsewhere).constData(), 0700) == 0);
    if (standing.startsWith(QLatin1String("own ")) || standing.startsWith(QLatin1String("another's "))) {
        // The word after the space is read as octal: "own 0770" gives the mode 0770.
        const mode_t mode = standing.section(QLatin1Char(' '), 1).toUInt(nullptr, 8);
        QVERIFY(mkdir(name.constData(), 0700) == 0);
        // mkdir filters its mode through the umask, and 0777 would become 0755 under a umask of
        // 022; chmod sets the bits exactly.
        QVERIFY(chmod(name.constData(), mode) == 0);
        if (standing.startsWith(QLatin1String("another's ")) && chown(name.constData(), 65534, 65534) != 0)
            QSKIP("only the superuser can give a folder to another user");
    } else if (standing == QLatin1String("link")) {
        QVERIFY(symlink(QFile::encodeName(elsewhere).constData(), name.constData()) == 0);
    } else if (standing == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // An empty result means the folder was taken; otherwise the message starts with the folder's
    // path.
    QCOMPARE(claimPrivateFolder(folder), problem.isEmpty() ? QString() : folder + problem);
    if (problem.isEmpty()) {
        struct stat status {};
        // lstat does not follow links, so the entry itself is examined.
        QVERIFY(lstat(name.constData(), &status) == 0);
        QVERIFY(S_ISDIR(status.st_mode));
        // The mask also covers the setuid, setgid and sticky bits. In the "nothing" row this
        // checks the mode of a folder that claimPrivateFolder made itself.
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        QCOMPARE(status.st_uid, geteuid());
    }
    // Nothing that stood there was changed to make it fit.
    if (standing == QLatin1String("own 0777")) {
        struct stat status {};
        QVERIFY(lstat(name.constData(), &status) == 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0777));
    }
#endif
}

QTEST_GUILESS_MAIN(TestUserFolder)
#include "tst_userfolder.moc"
