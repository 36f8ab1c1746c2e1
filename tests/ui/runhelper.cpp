// One whole run of the real window over a folder with "Fully Automatic" ticked,
// as its own process, so that a test can watch it from outside (for instance
// under strace). Writes the log and then the verdict to standard output; the exit
// code is 0 only for "Successful!".
//
//   velmor_runhelper <folder>
#include "ui/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <cstdio>

namespace {

template<typename T>
T *child(QWidget &window, const char *name)
{
    T *const found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: velmor_runhelper FOLDER\n");
        return 2;
    }

    MainWindow window;
    window.show();
    auto *const startButton = child<QPushButton>(window, "startButton");
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();
    child<QLineEdit>(window, "lineEdit")->setText(arguments.at(1));

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (startButton->isEnabled())
            QCoreApplication::quit();
    });
    QTimer::singleShot(0, &window, [&] {
        startButton->click();
        watch.start(20);
    });
    application.exec();

    const QString verdict = child<QLabel>(window, "transcodingStatusLabel")->text();
    std::printf("%s\nverdict: %s\n", qPrintable(child<QTextBrowser>(window, "logBrowser")->toPlainText()),
                qPrintable(verdict));
    return verdict == QLatin1String("Successful!") ? 0 : 1;
}
