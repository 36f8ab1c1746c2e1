// The application as its main() runs it, with a user who closes the window at a
// chosen moment of a run and answers "Stop it and quit" with Yes, after reading it
// for --hold milliseconds. Every box that comes up is written to standard output
// as "box: <title>", and the close as "close: running" or "close: idle"; the exit
// code is the event loop's. Just before the Yes, the line "answered <ms since the
// epoch> <pids of the child processes alive now>" is appended to the --record file,
// which the stand-in tool appends its own pid to as it starts, followed by the line
// "card <the folder's file names>".
//
//   velmor_closehelper <folder> [--fully-automatic] [--hold MS] [--record FILE]
//                      (--at-box TITLE | --at-log TEXT | --at-trace TEXT | --at-file PATH)
//
// --at-log closes once TEXT is in the window's log, as a user reading it would;
// --at-trace closes in the event pass after the program traces TEXT, at a step
// the log's batching cannot move.
#include "app/startup.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString optionValue(const QStringList &arguments, const QString &option)
{
    const int at = arguments.indexOf(option);
    return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// Started processes that are not yet far enough to say so themselves are among these.
QStringList childProcesses()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    QStringList children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...", where the name may hold anything.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self)
            children << pid;
    }
    return children;
}

QtMessageHandler passTrace = nullptr;
QString traceTarget;
std::function<void()> atTrace;

void watchTrace(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (atTrace && message.contains(traceTarget))
        QMetaObject::invokeMethod(qApp, atTrace, Qt::QueuedConnection);
    passTrace(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    quitWhenLastWindowCloses(application);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 2;
    const QString folder = arguments.at(1);
    const bool fullyAutomatic = arguments.contains(QStringLiteral("--fully-automatic"));
    const int holdMs = optionValue(arguments, QStringLiteral("--hold")).toInt();
    const QString record = optionValue(arguments, QStringLiteral("--record"));
    const QString moment = arguments.at(arguments.size() - 2);
    const QString target = arguments.last();

    MainWindow window;
    window.show();

    bool closed = false;
    // Whether the run was still under way decides whether closing asks at all.
    const auto closeOnce = [&window, &closed] {
        if (closed)
            return;
        closed = true;
        const bool running = !window.findChild<QPushButton *>(QStringLiteral("startButton"))->isEnabled();
        std::printf("close: %s\n", running ? "running" : "idle");
        std::fflush(stdout);
        window.close();
    };

    // Yes to everything else: a question that still comes, or a Yes that still
    // counts, after the stop would show in the folder.
    const auto answerYes = [](QMessageBox *box) {
        if (QAbstractButton *const yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->close();
    };
    const auto answerClose = [&](QPointer<QMessageBox> box) {
        if (!box)
            return;
        // The folder first: the scan of processes takes a while, and a join may end meanwhile.
        const QByteArray card = QDir(folder).entryList(QDir::Files).join(QLatin1Char(' ')).toUtf8();
        QFile file(record);
        if (!record.isEmpty() && file.open(QIODevice::Append)) {
            file.write("answered " + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' '
                       + childProcesses().join(QLatin1Char(' ')).toLatin1() + '\n');
            file.write("card " + card + '\n');
            file.close();
        }
        answerYes(box);
    };
    // A box shows again once a box opened over it is gone; it is one box all the same.
    QList<QPointer<QMessageBox>> seenBoxes;
    QTimer boxPoll;
    QObject::connect(&boxPoll, &QTimer::timeout, &window, [&] {
        auto *const box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || seenBoxes.contains(box))
            return;
        seenBoxes << box;
        const QString title = box->windowTitle();
        std::printf("box: %s\n", qPrintable(title));
        std::fflush(stdout);
        if (title == QLatin1String("Conversion Running")) {
            QTimer::singleShot(holdMs, &window, [&, open = QPointer<QMessageBox>(box)] { answerClose(open); });
            return;
        }
        if (moment != QLatin1String("--at-box") || title != target || closed) {
            answerYes(box);
            return;
        }
        // From a timer of its own: this one does not fire again until it returns,
        // and the close question must be answered meanwhile.
        QTimer::singleShot(0, &window, [&, open = QPointer<QMessageBox>(box)] {
            closeOnce();
            if (open)
                answerYes(open);
        });
    });
    boxPoll.start(5);

    auto *const log = window.findChild<QTextBrowser *>(QStringLiteral("logBrowser"));
    if (moment == QLatin1String("--at-log")) {
        QObject::connect(log, &QTextBrowser::textChanged, &window, [&] {
            if (log->toPlainText().contains(target))
                QTimer::singleShot(0, &window, closeOnce);
        });
    }
    if (moment == QLatin1String("--at-trace")) {
        traceTarget = target;
        atTrace = closeOnce;
        passTrace = qInstallMessageHandler(watchTrace);
    }
    QTimer filePoll;
    if (moment == QLatin1String("--at-file")) {
        QObject::connect(&filePoll, &QTimer::timeout, &window, [&] {
            if (QFile::exists(target))
                closeOnce();
        });
        filePoll.start(5);
    }

    QTimer::singleShot(0, &window, [&] {
        if (fullyAutomatic)
            window.findChild<QCheckBox *>(QStringLiteral("fullyAutoCheckBox"))->click();
        window.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(folder);
        window.findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    });
    return application.exec();
}
