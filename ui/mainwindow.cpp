/*
 * Turns clicks, drops and closing into calls on one run object, and shows what that run reports. A
 * folder picked or dropped only fills the text field; the start button hands the field's text to
 * the run, whose started and finished signals lock and unlock the controls. The run gets this
 * window as its RunQuestions, and the questions are put to the user in modal boxes.
 */
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include "folder/folderpaths.h"
#include "jobs/conversiontool.h"
#include "progress/runprogress.h"
#include "progress/windowprogresspresenter.h"
#include "run/directoryrun.h"
#include "runlog/logappender.h"
#include "ui/runlogmenu.h"
#include "ui/screenfit.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    // Also connects the on_..._clicked and on_..._stateChanged slots by object name, so renaming a
    // widget or a slot breaks the link without a compile error.
    ui->setupUi(this);
    new ScreenFit(this);
    logAppender = new LogAppender(ui->logBrowser);
    directoryRun = std::make_unique<DirectoryRun>(static_cast<RunQuestions &>(*this));
    new RunLogMenu(ui->logBrowser, [this] { return directoryRun->runLogPath(); });
    auto *const progressPresenter = new WindowProgressPresenter(ui->statusbar, this);
    runProgress = new RunProgress(*progressPresenter, progressPresenter);
    setWindowTitle(windowTitle() + QLatin1Char(' ') + QStringLiteral("2.1.0"));
    fullyAutomatic = false;
    setAcceptDrops(true);

    DirectoryRun *const run = directoryRun.get();
    connect(run, &DirectoryRun::processingStarted, this, &MainWindow::directoryProcessingStarted);
    connect(run, &DirectoryRun::finished, this, &MainWindow::directoryProcessingFinished);
    runProgress->follow(run);
}

MainWindow::~MainWindow()
{
    // The run goes first: stopping it may still log into the view.
    directoryRun.reset();
    // Frees just the struct of pointers; the widgets are the window's children and go with its
    // base class. It comes after the reset because signals from the run lead to slots that read
    // ui.
    delete ui;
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

void MainWindow::on_startButton_clicked()
{
    qDebug() << "\nmainWindow() - Button handler for conversion start button click";
    const QString folderText = ui->lineEdit->text();
    if (folderText.isEmpty()) {
        qDebug() << "No directory";
        QMessageBox::information(this, tr("Directory Selection"), tr("Directory not specified"),
                                 QMessageBox::Ok);
        return;
    }
    directoryRun->start(folderText, fullyAutomatic);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    // Each usable item overwrites the one before, so the last wins: dropping the folders /a and /b
    // leaves /b in the field. Items that give no folder are skipped.
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        qDebug() << "Dropped file:" << path;
        const QString folder = folderForDroppedUrl(url);
        if (!folder.isEmpty())
            selectFolder(folder);
    }
}

// A partly ticked box counts as on too. The box is not disabled when a run starts, so the value is
// passed to the run at once as well as kept for the next start.
void MainWindow::on_fullyAutoCheckBox_stateChanged(int /*arg1*/)
{
    if (ui->fullyAutoCheckBox->checkState() != Qt::Unchecked) {
        updateLog(QStringLiteral("Fully automatic mode enabled - existing files will be overwritten automatically\n"));
        fullyAutomatic = true;
    } else {
        updateLog(QStringLiteral("Fully automatic mode disabled - existing files will not be overwritten without user permission\n"));
        fullyAutomatic = false;
    }
    directoryRun->setFullyAutomatic(fullyAutomatic);
}

// What is locked here must be unlocked in directoryProcessingFinished, or it stays dead after the
// first run.
void MainWindow::directoryProcessingStarted()
{
    qDebug() << "\nMainWindow::directoryProcessingStarted() - Signal handler for kick off of concatenation and conversion process";
    ui->transcodingStatusLabel->setText(QStringLiteral("Running"));
    setAcceptDrops(false);
    ui->fileOpenButton->setEnabled(false);
    ui->startButton->setEnabled(false);
}

void MainWindow::directoryProcessingFinished(const QString &verdict)
{
    ui->transcodingStatusLabel->setText(verdict);
    // The verdict's lines are in view with the verdict, not a batch later.
    logAppender->flush();
    setAcceptDrops(true);
    ui->fileOpenButton->setEnabled(true);
    ui->startButton->setEnabled(true);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!directoryRun->isRunning() || directoryRun->isStopping()) {
        event->accept();
        return;
    }
    QMessageBox question(
        QMessageBox::Question, tr("Conversion Running"),
        tr("A conversion is still running.\n\nStop it and quit? Files already finished are kept; the file being written now is discarded and its source is left untouched."),
        QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    // The run goes on while the box is up, and the click may come from inside a
    // probe or a job's end running over the box's own loop: the stop must reach
    // them at the click, not only once the box's loop returns.
    connect(&question, &QMessageBox::buttonClicked, directoryRun.get(), [this, &question](QAbstractButton *button) {
        if (question.standardButton(button) == QMessageBox::Yes)
            directoryRun->stop();
    });
    // The result is ignored, since a Yes has already called stop() in the handler. No or Escape
    // stops nothing, so the window stays open unless the run is stopping for another reason.
    question.exec();
    // Also right when the run ended while the question was open: nothing is left to stop.
    event->setAccepted(directoryRun->isStopping());
}

// Goes through the run, so it must not be called before the constructor makes directoryRun or
// after the destructor resets it.
void MainWindow::updateLog(QString logMessage)
{
    directoryRun->updateLog(logMessage);
}

void MainWindow::logLine(const QString &text)
{
    // Holds the new text at once, whereas the view lags behind until the next batch or flush().
    logText += text;
    // Shown with the appender's next batch, together with whatever else arrives
    // until then: one layout and one scroll for a backlog or a busy loop.
    logAppender->append(text);
    logEventPass.afterText();
}

// Blocks the caller until answered, while the box's own loop keeps delivering events. Anything but
// Yes, Escape included, means no.
bool MainWindow::mayOverwrite(const QString &path)
{
    return QMessageBox::question(
               this, tr("Overwrite Permission"),
               tr("There already exists a file called %1 in the current directory. Overwrite?")
                   .arg(QDir::toNativeSeparators(path)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// The unnamed flag is ignored: the user is asked whatever its value.
bool MainWindow::mayRemoveSegments(const QString &question, bool)
{
    return QMessageBox::question(this, tr("Remove Original Segments"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

void MainWindow::toolMissing(const QString &program)
{
    // Both values go in by one arg() call, so a %2 inside the program's path is left as it is, not
    // replaced by the hint.
    QMessageBox::critical(this, tr("Cannot Run ffmpeg"),
                          tr("VELMOR could not start:\n\n    %1\n\n%2").arg(QDir::toNativeSeparators(program), conversionToolHint()),
                          QMessageBox::Ok);
}
