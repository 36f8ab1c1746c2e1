// The application as its main() runs it, with a user who closes the window at a
// chosen moment of a run and answers "Stop it and quit" with Yes. Every box that
// comes up is written to standard output as "box: <title>", and the close as
// "close: running" or "close: idle"; the exit code is the event loop's.
//
//   velmor_closehelper <folder> [--fully-automatic] (--at-box TITLE | --at-log TEXT | --at-file PATH)
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 2;
    const QString folder = arguments.at(1);
    const bool fullyAutomatic = arguments.contains(QStringLiteral("--fully-automatic"));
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
    QTimer filePoll;
    if (moment == QLatin1String("--at-file")) {
        QObject::connect(&filePoll, &QTimer::timeout, &window, [&] {
            if (QFile::exists(target))
                closeOnce();
        });
        filePoll.start(20);
    }

    QTimer::singleShot(0, &window, [&] {
        if (fullyAutomatic)
            window.findChild<QCheckBox *>(QStringLiteral("fullyAutoCheckBox"))->click();
        window.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(folder);
        window.findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    });
    return application.exec();
}
