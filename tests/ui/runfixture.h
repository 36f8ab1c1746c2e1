#pragma once

#include "support/standinoutputs.h"
#include "support/testfiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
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

inline QString fullLogOf(QWidget &window)
{
    return child<QTextBrowser>(window, "logBrowser")->toPlainText();
}

// The log without the line that says where the run's log file is: its name holds
// the moment the run started. The tests of the run log look at that line.
inline QString logOf(QWidget &window)
{
    static const QRegularExpression runLogNote(QStringLiteral("^NOTE: this run's log is kept in .*\n"),
                                               QRegularExpression::MultilineOption);
    return fullLogOf(window).remove(runLogNote);
}

// A path as the log shows it: in the platform's own form.
inline QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

inline QString statusOf(QWidget &window)
{
    return child<QLabel>(window, "transcodingStatusLabel")->text();
}

using ::readFile;
using ::writeFile;

using ::copiedIntoMp4;
using ::fakeTool;
using ::partialsIn;

} // namespace runfixture

// Chooses the folder and presses "Convert!", then waits for the controls to unlock.
#define RUN_FOLDER(window, folder)                                                              \
    do {                                                                                        \
        runfixture::child<QLineEdit>(window, "lineEdit")->setText(folder);                      \
        QPushButton *const startButton = runfixture::child<QPushButton>(window, "startButton"); \
        startButton->click();                                                                   \
        QTRY_VERIFY_WITH_TIMEOUT(startButton->isEnabled(), 120000);                             \
    } while (false)
