/*
 * Chains a handler in front of Qt's current message handler and passes every message on to it
 * afterwards.
 */
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <utility>

// Hands each debug trace line the program writes to seen, while it lives.
class TraceWatch
{
public:
    explicit TraceWatch(std::function<void(const QString &)> seen)
    {
        current = std::move(seen);
        previous = qInstallMessageHandler(handle);
    }
    ~TraceWatch()
    {
        // The handler goes out before its callback is cleared.
        qInstallMessageHandler(previous);
        current = nullptr;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtDebugMsg && current)
            current(message);
        if (previous)
            previous(type, context, message);
    }

    // Qt takes a plain function as handler, so the state is static and only one watch may live at
    // a time.
    static inline std::function<void(const QString &)> current;
    static inline QtMessageHandler previous = nullptr;
};
