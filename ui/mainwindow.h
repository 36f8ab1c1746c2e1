#pragma once

#include "run/runquestions.h"
#include "runlog/logeventpass.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class DirectoryRun;
class LogAppender;
class RunProgress;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
namespace Ui {
class MainWindow;
}

// The window: the folder to convert, the switch, the log and the verdict. The
// run itself is a DirectoryRun, whose questions the window answers with boxes.
class MainWindow : public QMainWindow, private RunQuestions
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Chooses the folder to convert, as Browse does; starts nothing.
    void selectFolder(const QString &folder);
    DirectoryRun &run() { return *directoryRun; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_fileOpenButton_clicked();
    void on_startButton_clicked();
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void on_fullyAutoCheckBox_stateChanged(int arg1);
    void directoryProcessingStarted();
    void directoryProcessingFinished(const QString &verdict);
    // Into the run's log file and the view, as every line of the run goes.
    void updateLog(QString logMessage);

private:
    void logLine(const QString &text) override;
    bool mayOverwrite(const QString &path) override;
    bool mayRemoveSegments(const QString &question, bool flawed) override;
    void toolMissing(const QString &program) override;

    Ui::MainWindow *ui;
    QString logText;
    LogAppender *logAppender = nullptr; // owned by the log view
    RunProgress *runProgress = nullptr; // owned by its presenter, a child of the window
    std::unique_ptr<DirectoryRun> directoryRun;
    bool fullyAutomatic = false;
    // Lets a close act between two texts of a loop that logs a line per step.
    LogEventPass logEventPass;
};
