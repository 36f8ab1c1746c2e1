#include "app/startup.h"

#include "jobs/conversiontool.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTextStream>

void followDisplayScaling()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Qt rounds 1.25 down and 1.5 up by default: the window would be too small or too big.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void registerLogFont()
{
    // The log asks for the italic face only, so that is the one shipped.
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/resources/fonts/SourceCodePro-It.ttf")) < 0)
        qDebug() << "Unable to load the log font\n";
}

void applyDarkStyleSheet(QApplication &application)
{
    QFile styleSheet(QStringLiteral(":qdarkstyle/theme/style.qss"));
    if (!styleSheet.exists()) {
        qDebug() << "Unable to set stylesheet, file not found\n";
        return;
    }
    if (!styleSheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Unable to open stylesheet\n";
        return;
    }
    QTextStream stream(&styleSheet);
    stream.setCodec("UTF-8");
    application.setStyleSheet(stream.readAll());
}

void quitWhenLastWindowCloses(QApplication &application)
{
    // Qt's own quit on the last window is a posted event, and every local event
    // loop entered before it is delivered (a probe, a question, a pause) throws it
    // away, leaving the process running with no window. exit() ends every loop
    // that is running now, and makes any later one return at once.
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &application,
                     [] { QCoreApplication::exit(0); });
}

void warnIfConversionToolMissing(QWidget *window)
{
    if (!isConversionToolMissing())
        return;
    QMessageBox::warning(window, QObject::tr("ffmpeg Not Found"),
                         QObject::tr("VELMOR needs ffmpeg to convert recordings, and it could not be found on this computer.\n\n%1\n\nConversions will fail until it is installed.")
                             .arg(conversionToolHint()),
                         QMessageBox::Ok);
}
