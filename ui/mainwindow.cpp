#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include "folder/folderpaths.h"
#include "folder/runfolder.h"
#include "join/concatenate.h"
#include "progress/runprogress.h"
#include "runlog/logappender.h"
#include "runlog/runlog.h"
#include "ui/runlogmenu.h"
#include "ui/screenfit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLockFile>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QUrl>

namespace {

// Long enough that a backlog's texts never nest a pass each, short enough that a
// busy caller still lets the window repaint well within a fifth of a second.
constexpr qint64 nestedLogPassIntervalMs = 50;

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , runLog(std::make_unique<RunLog>())
{
    ui->setupUi(this);
    new ScreenFit(this);
    logAppender = new LogAppender(ui->logBrowser);
    new RunLogMenu(ui->logBrowser, [this] { return runLog->path(); });
    runProgress = new RunProgress(ui->statusbar, this);
    for (Launcher *launcher : {&videoLauncher, &audioLauncher}) {
        connect(launcher, &Launcher::jobEnded, this,
                [this, launcher] { runLog->noteToolOutput(launcher->endedJobOutput()); });
    }
    setWindowTitle(windowTitle() + QLatin1Char(' ') + QStringLiteral("2.1.0"));
    fullyAutomatic = false;
    setAcceptDrops(true);
    makeConnections();
}

MainWindow::~MainWindow()
{
    // Never leave a child process or a running thread behind, however the window goes.
    if (isRunning())
        stopGuard.stop();
    disposeOfConcatenator();
    delete ui;
}

void MainWindow::makeConnections()
{
    // The launchers, the join worker and the scans hear the stop from stopGuard itself.
    connect(&stopGuard, &StopGuard::stopRequested, this, &MainWindow::stoppedRun);
    connect(this, &MainWindow::splitFileProcessingStarted, this, &MainWindow::newConcatenation);
    connect(this, &MainWindow::splitFileProcessingEnded, this, &MainWindow::completedConcatenation);
    connect(&videoLauncher, &Launcher::jobStarted, this, &MainWindow::newVideoConversion);
    connect(&videoLauncher, &Launcher::jobEnded, this, &MainWindow::completedVideoConversion);
    connect(&videoLauncher, &Launcher::launcherEnded, this, &MainWindow::startAudioConversion);
    connect(&videoLauncher, &Launcher::jobFailedToStart, this, &MainWindow::conversionToolMissing);
    connect(&audioLauncher, &Launcher::jobFailedToStart, this, &MainWindow::conversionToolMissing);
    connect(&videoLauncher, &Launcher::jobTimedOut, this, &MainWindow::conversionStalled);
    connect(&audioLauncher, &Launcher::jobTimedOut, this, &MainWindow::conversionStalled);
    connect(&audioLauncher, &Launcher::jobStarted, this, &MainWindow::newAudioConversion);
    connect(&audioLauncher, &Launcher::jobEnded, this, &MainWindow::completedAudioConversion);
    connect(this, &MainWindow::processingStarted, this, &MainWindow::directoryProcessingStarted);
    connect(&audioLauncher, &Launcher::launcherEnded, this, &MainWindow::directoryProcessingFinished);
    connect(this, &MainWindow::processingTerminated, this, &MainWindow::directoryProcessingFinished);
    // After each job's own verdict: the jobs after it cannot succeed in a folder that is gone.
    connect(&videoLauncher, &Launcher::jobEnded, this, [this] { dropJobsIfFolderLost(videoLauncher); });
    connect(&audioLauncher, &Launcher::jobEnded, this, [this] { dropJobsIfFolderLost(audioLauncher); });
}

QString MainWindow::directoryPath() const
{
    return folderPrefix(ui->lineEdit->text());
}

void MainWindow::selectFolder(const QString &folder)
{
    ui->lineEdit->setText(folder);
    ui->transcodingStatusLabel->setText(QStringLiteral("Ready"));
}

void MainWindow::on_fileOpenButton_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Open Directory"), QStringLiteral("~/"),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        selectFolder(folder);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        qDebug() << "Dropped file:" << path;
        const QString folder = folderForDroppedUrl(url);
        if (!folder.isEmpty())
            selectFolder(folder);
    }
}

void MainWindow::on_fullyAutoCheckBox_stateChanged(int /*arg1*/)
{
    if (ui->fullyAutoCheckBox->checkState() != Qt::Unchecked) {
        updateLog(QStringLiteral("Fully automatic mode enabled - existing files will be overwritten automatically\n"));
        fullyAutomatic = true;
    } else {
        updateLog(QStringLiteral("Fully automatic mode disabled - existing files will not be overwritten without user permission\n"));
        fullyAutomatic = false;
    }
}

void MainWindow::updateLog(QString logMessage)
{
    runLog->append(logMessage);
    logMessage += runLogCutNote();
    logText += logMessage;
    // Shown with the appender's next batch, together with whatever else arrives
    // until then: one layout and one scroll for a backlog or a busy loop.
    logAppender->append(logMessage);
    // Every outermost text gets an event pass, so that a close asked for while a
    // loop logs a line per step acts before the loop's next step. A text logged
    // while an outer call handles events (a join worker's backlog) leaves them to
    // that call's pass; handling events again from here would nest one level
    // deeper for every waiting text, until the stack runs out. Only a caller
    // that has kept the thread busy for a while gets a pass of its own.
    const bool outermost = !handlingLogEvents;
    if (!outermost && !lastLogPass.hasExpired(nestedLogPassIntervalMs))
        return;
    const QScopedValueRollback<bool> handling(handlingLogEvents, true);
    lastLogPass.start();
    QCoreApplication::processEvents();
}
