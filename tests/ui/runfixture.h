#pragma once

#include "support/testfiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTextBrowser>

// Driving the real window as a user does: choose a folder, press "Convert!",
// wait for the verdict.
namespace runfixture {

template<typename T>
T *child(QWidget &window, const char *name)
{
    T *const found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

inline QString logOf(QWidget &window)
{
    return child<QTextBrowser>(window, "logBrowser")->toPlainText();
}

inline QString statusOf(QWidget &window)
{
    return child<QLabel>(window, "transcodingStatusLabel")->text();
}

using ::readFile;
using ::writeFile;

inline QStringList partialsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.partial")}, QDir::AllEntries | QDir::Hidden);
}

// The script of a stand-in tool: answers probes with a duration per kind of file
// and runs convertCommands (stand-in commands, one a line) for conversions.
inline QString fakeTool(const QString &convertCommands,
                        const QString &outputDuration = QStringLiteral("00:01:40.00"),
                        const QString &sourceDuration = QStringLiteral("00:01:40.00"))
{
    return QStringLiteral(
               "on probe *.partial\n"
               "stderr   Duration: %1, start: 0.000000, bitrate: 8 kb/s\n"
               "exit 1\n"
               "on probe\n"
               "stderr   Duration: %2, start: 1.400000, bitrate: 8 kb/s\n"
               "exit 1\n"
               "on convert\n"
               "%3\n")
        .arg(outputDuration, sourceDuration, convertCommands);
}

} // namespace runfixture

// Chooses the folder and presses "Convert!", then waits for the controls to unlock.
#define RUN_FOLDER(window, folder)                                                              \
    do {                                                                                        \
        runfixture::child<QLineEdit>(window, "lineEdit")->setText(folder);                      \
        QPushButton *const startButton = runfixture::child<QPushButton>(window, "startButton"); \
        startButton->click();                                                                   \
        QTRY_VERIFY_WITH_TIMEOUT(startButton->isEnabled(), 120000);                             \
    } while (false)
