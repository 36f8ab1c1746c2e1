#include "progress/launcherentrysender.h"

#include "folder/descriptor_unix.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

// A live bus answers at once; a few seconds leave room for a loaded machine.
constexpr int answerTimeoutMs = 2000;
// How often a wait for the answer looks whether the sender is being shut down.
constexpr int interruptionCheckMs = 50;

// Whether the bus answers the first line of its handshake, a request for the ways
// to log in, within answerTimeoutMs. The D-Bus library's own connect waits without
// any limit on a bus that accepts and never answers, and while it waits, Qt's D-Bus
// thread makes every other connection and the program's exit wait too.
bool busAnswers(const BusSocket &bus)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int offset = bus.abstract ? 1 : 0;
    // A path needs its terminating zero; an abstract name does not.
    if (bus.name.size() + offset + (bus.abstract ? 0 : 1) > int(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path + offset, bus.name.constData(), std::size_t(bus.name.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + bus.name.size()
                                       + (bus.abstract ? 0 : 1));

    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 || ::connect(socket.get(), reinterpret_cast<const sockaddr *>(&address), length) != 0)
        return false;
    static const char request[] = "\0AUTH\r\n";
    const ssize_t requestLength = ssize_t(sizeof(request) - 1);
    if (::send(socket.get(), request, std::size_t(requestLength), MSG_NOSIGNAL) != requestLength)
        return false;

    const QDeadlineTimer deadline(answerTimeoutMs);
    QByteArray answer;
    while (!deadline.hasExpired() && !QThread::currentThread()->isInterruptionRequested()) {
        pollfd readable{socket.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(qMin<qint64>(interruptionCheckMs, deadline.remainingTime())));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::recv(socket.get(), buffer, sizeof(buffer), 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (got > 0)
            answer.append(buffer, int(got));
        if (answer.contains("\r\n"))
            return true;
    }
    return false;
}

} // namespace

LauncherEntrySender::LauncherEntrySender(const QString &applicationUri, const BusSocket &bus)
    : applicationUri(applicationUri)
    , bus(bus)
{
}

void LauncherEntrySender::send(const QVariantMap &properties)
{
    if (!connected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/velmor/LauncherEntry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    update << applicationUri << properties;
    connection.send(update);
}

bool LauncherEntrySender::connected()
{
    if (state == BusState::NotAsked) {
        state = BusState::Silent;
        // Named after the address, so every window of the program shares one connection to a bus.
        if (busAnswers(bus))
            connection = QDBusConnection::connectToBus(bus.address, QStringLiteral("velmor launcher entry ") + bus.address);
        if (connection.isConnected())
            state = BusState::Connected;
    }
    return state == BusState::Connected;
}
