#include "app/startup.h"

#include "jobs/conversiontool.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>
#include <QTextStream>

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

void warnIfConversionToolMissing(QWidget *window)
{
    if (!isConversionToolMissing())
        return;
    QMessageBox::warning(window, QObject::tr("ffmpeg Not Found"),
                         QObject::tr("VELMOR needs ffmpeg to convert recordings, and it could not be found on this computer.\n\n%1\n\nConversions will fail until it is installed.")
                             .arg(conversionToolHint()),
                         QMessageBox::Ok);
}
