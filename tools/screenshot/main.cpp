#include "app/startup.h"
#include "app/timezone.h"
#include "jobs/conversiontool.h"
#include "tools/screenshot/runcapture.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <QTimer>

// velmor-screenshot CARD_FOLDER IMAGE_PNG: runs the window over the card folder as a
// user would and saves the finished window as a picture.
int main(int argc, char *argv[])
{
    settleTimeZone();
    followDisplayScaling();
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        qCritical("usage: velmor-screenshot CARD_FOLDER IMAGE_PNG");
        return 2;
    }
    // The start-up warning would wait for a click that never comes.
    if (isConversionToolMissing()) {
        qCritical("velmor-screenshot: ffmpeg not found");
        return 1;
    }

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/icon/velmor-256.png")));
    registerLogFont();
    MainWindow window;
    window.show();
    applyDarkStyleSheet(application);

    RunCapture capture(window, arguments.at(2));
    const QString folder = arguments.at(1);
    QTimer::singleShot(0, &capture, [&capture, folder] { capture.start(folder); });
    return application.exec();
}
