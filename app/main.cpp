/*
 * Starts the windowed program: process-wide settings come first, then the QApplication, then the
 * main window, whose event loop's result becomes the exit code.
 */
#include "app/startup.h"
#include "app/timezone.h"
#include "folder/folderpaths.h"
#include "runlog/runlog.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    settleTimeZone();
    followDisplayScaling();
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/icon/velmor-256.png")));
    registerLogFont();
    quitWhenLastWindowCloses(application);
    removeOldRunLogs();

    MainWindow window;
    const QString folder = folderFromArguments(QApplication::arguments());
    if (!folder.isEmpty())
        window.selectFolder(folder);
    window.show();
    // Styled after show() but before the first paint, so the window never flashes native.
    applyDarkStyleSheet(application);
    // The message box runs its own event loop, so exec() below starts only once it is dismissed.
    warnIfConversionToolMissing(&window);

    return application.exec();
}
