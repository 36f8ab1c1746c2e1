#include "jobs/backgroundcall.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

QString callInBackground(const std::function<QString()> &work)
{
    QString result; // written by the thread, read after it finished
    const std::unique_ptr<QThread> thread(QThread::create([&result, &work] { result = work(); }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // The work cannot be cut short, so the wait runs to its end whatever happens meanwhile.
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    return result;
}
