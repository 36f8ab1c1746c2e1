#pragma once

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

// What a stand-in conversion copied into the MP4 it wrapped it in (see fakeTool);
// a file that it did not wrap, as it is.
inline QByteArray copiedIntoMp4(const QString &path)
{
    const QByteArray file = readFile(path);
    const int mdat = file.indexOf("mdat");
    if (!file.startsWith(QByteArray("\0\0\0\x1c" "ftyp", 8)) || mdat != 32)
        return file;
    const quint32 size = (quint32(uchar(file.at(28))) << 24) | (quint32(uchar(file.at(29))) << 16)
        | (quint32(uchar(file.at(30))) << 8) | quint32(uchar(file.at(31)));
    return file.mid(36, int(size) - 8);
}

inline QStringList partialsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.partial")}, QDir::AllEntries | QDir::Hidden);
}

// The script of a stand-in tool: answers probes of a source with its duration
// and runs convertCommands (stand-in commands, one a line) for conversions. What
// a conversion copies into an MP4 is wrapped in one whose index claims outputDuration.
inline QString fakeTool(const QString &convertCommands,
                        const QString &outputDuration = QStringLiteral("00:01:40.00"),
                        const QString &sourceDuration = QStringLiteral("00:01:40.00"))
{
    return QStringLiteral(
               "mp4-duration %1\n"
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
