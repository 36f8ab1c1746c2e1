/*
 * Carries SIGINT and SIGTERM from a signal handler into the Qt event loop through a pipe. The
 * handler writes one byte, the notifier on the read end wakes the loop, and its slot emits
 * stopRequested in ordinary code, where any function may be called. The pipe is global because a
 * handler gets no object, so only one StopSignals may exist at a time.
 */
#include "cli/stopsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler may only write: the pipe carries the signal into the event loop.
int signalPipe[2] = {-1, -1};

// write() may change errno, which the interrupted code may be just about to read.
void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

struct StopSignals::Platform
{
    QSocketNotifier *notifier = nullptr;
    struct sigaction previousInterrupt {};
    struct sigaction previousTerminate {};
};

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
    , platform(new Platform)
{
    if (::pipe(signalPipe) != 0)
        qFatal("cannot make the pipe that carries stop signals");
    // Close-on-exec keeps the pipe out of programs started from here. Non-blocking lets the
    // draining read end on an empty pipe, and keeps the handler from hanging on a full one.
    for (const int end : signalPipe) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, O_NONBLOCK);
    }
    platform->notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(platform->notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Emptied first, so signals that piled up give one request.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        emit stopRequested();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &platform->previousInterrupt);
    sigaction(SIGTERM, &action, &platform->previousTerminate);
}

StopSignals::~StopSignals()
{
    // The old handlers return before the pipe closes, so no signal writes to a closed descriptor.
    sigaction(SIGINT, &platform->previousInterrupt, nullptr);
    sigaction(SIGTERM, &platform->previousTerminate, nullptr);
    delete platform->notifier;
    for (int &end : signalPipe) {
        ::close(end);
        end = -1;
    }
    delete platform;
}

// Nothing here ends the program behind its back once a signal is handled.
void StopSignals::stopped()
{
}
