/*
 * Checks which socket is chosen from a D-Bus address list, whose entries are parted by semicolons.
 * The first entry that names a usable Unix socket wins; entries of other transports or with broken
 * escapes are passed over, and an empty optional means none was found.
 */
#include "progress/sessionbusaddress.h"

#include <QtTest>

Q_DECLARE_METATYPE(std::optional<BusSocket>)

class TestSessionBusAddress : public QObject
{
    Q_OBJECT

private slots:
    void firstUnixBusSocket_data();
    void firstUnixBusSocket();
};

void TestSessionBusAddress::firstUnixBusSocket_data()
{
    QTest::addColumn<QString>("addresses");
    QTest::addColumn<std::optional<BusSocket>>("socket");

    // name is the decoded socket name, address the chosen entry alone as it was written, escapes
    // included.
    const auto socket = [](const char *name, bool abstract, const char *address) {
        return std::optional<BusSocket>(BusSocket{name, abstract, QString::fromUtf8(address)});
    };
    QTest::newRow("path with its guid")
        << QStringLiteral("unix:path=/run/user/1000/bus,guid=fb04ee8e")
        << socket("/run/user/1000/bus", false, "unix:path=/run/user/1000/bus,guid=fb04ee8e");
    // The keys may come in any order; here guid stands before the name.
    QTest::newRow("abstract name") << QStringLiteral("unix:guid=01,abstract=/tmp/dbus-Xq2")
                                   << socket("/tmp/dbus-Xq2", true, "unix:guid=01,abstract=/tmp/dbus-Xq2");
    // %2c becomes a comma only after the entry is split at its commas, so it stays part of the
    // name.
    QTest::newRow("escaped bytes") << QStringLiteral("unix:path=/tmp/my%20bus%2cx")
                                   << socket("/tmp/my bus,x", false, "unix:path=/tmp/my%20bus%2cx");
    QTest::newRow("the first socket after another transport")
        << QStringLiteral("tcp:host=localhost,port=4711;unix:path=/tmp/a;unix:path=/tmp/b")
        << socket("/tmp/a", false, "unix:path=/tmp/a");
    // %2 lacks a digit and %zz is not hexadecimal. Each spoils its own entry, not the list.
    QTest::newRow("a broken escape passes to the next")
        << QStringLiteral("unix:path=/tmp/a%2;unix:path=/tmp/b%zz;unix:path=/tmp/c")
        << socket("/tmp/c", false, "unix:path=/tmp/c");
    // Two names in one entry contradict each other, so neither is taken.
    QTest::newRow("path and abstract at once") << QStringLiteral("unix:path=/tmp/a,abstract=/tmp/b")
                                               << std::optional<BusSocket>();
    QTest::newRow("a folder to listen in, no socket") << QStringLiteral("unix:tmpdir=/tmp")
                                                      << std::optional<BusSocket>();
    QTest::newRow("a bus started on demand") << QStringLiteral("autolaunch:") << std::optional<BusSocket>();
    QTest::newRow("no address") << QString() << std::optional<BusSocket>();
}

void TestSessionBusAddress::firstUnixBusSocket()
{
    QFETCH(QString, addresses);
    QFETCH(std::optional<BusSocket>, socket);
    QCOMPARE(::firstUnixBusSocket(addresses), socket);
}

QTEST_APPLESS_MAIN(TestSessionBusAddress)
#include "tst_sessionbusaddress.moc"
