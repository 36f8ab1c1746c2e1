/*
 * Drives a window through one run using synthetic events and turns the outcome into the process's
 * exit code. start() drops the folder, ticks the automatic mode and clicks the start button; from
 * then on an application-wide event filter closes message boxes and waits for the button to be
 * enabled again beside a verdict. onRunEnded() then saves the picture or fails, and the watchdog
 * fails a run that never gets that far. Both exits need a running event loop, so start() has to be
 * called from within exec().
 */
#include "tools/screenshot/runcapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

namespace {

// A few seconds of media take a few seconds; this only stops a hung run from hanging the script.
constexpr int runBudgetMs = 5 * 60 * 1000;

const QString successVerdict = QStringLiteral("Successful!");

// Searches the whole widget tree by object name. A missing widget ends the process through qFatal,
// so callers use the result without a null check.
template<typename T>
T *child(QObject &window, const char *name)
{
    T *const found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the window has no %s", name);
    return found;
}

// Tells a finished run from one still going: "2 Failures!" is a verdict, "Ready" is not.
bool isVerdict(const QString &status)
{
    return status == successVerdict || status.endsWith(QLatin1String(" Failures!"));
}

} // namespace

RunCapture::RunCapture(QMainWindow &window, const QString &imagePath)
    : window(window)
    , imagePath(imagePath)
    , startButton(child<QPushButton>(window, "startButton"))
    , statusLabel(child<QLabel>(window, "transcodingStatusLabel"))
{
    watchdog.setSingleShot(true);
    watchdog.setInterval(runBudgetMs);
    connect(&watchdog, &QTimer::timeout, this, &RunCapture::onTimedOut);
}

void RunCapture::start(const QString &folder)
{
    // The window's field is compared with this text after the drop, so a relative argument has to
    // be made absolute first.
    const QString absoluteFolder = QDir(folder).absolutePath();
    // The events only point to this object; sendEvent delivers them before it returns, so it can
    // live on the stack.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(absoluteFolder)});
    const QPoint overLog = child<QTextBrowser>(window, "logBrowser")->geometry().center();

    QDragEnterEvent enter(overLog, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) {
        fail(QStringLiteral("the window refused the dragged folder"));
        return;
    }
    QDropEvent drop(overLog, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    const QString chosen = child<QLineEdit>(window, "lineEdit")->text();
    if (chosen != absoluteFolder) {
        fail(QStringLiteral("dropping %1 chose \"%2\"").arg(absoluteFolder, chosen));
        return;
    }

    // A click toggles, so this relies on the box starting out unticked. With it ticked, existing
    // outputs are overwritten without a question.
    child<QCheckBox>(window, "fullyAutoCheckBox")->click();

    // Application-wide, because message boxes are made while the run goes on.
    qApp->installEventFilter(this);
    // Set before the click, which runs the window's handler at once: a run that ends inside that
    // call would otherwise go unnoticed.
    running = true;
    watchdog.start();
    startButton->click();
}

bool RunCapture::eventFilter(QObject *watched, QEvent *event)
{
    // Only the first box's text is kept, though each one is closed. The verdict must already be in
    // the label when the button is enabled; an earlier enabling is passed over. Clearing running
    // keeps a later one from ending the run twice.
    if (event->type() == QEvent::Show) {
        if (auto *const box = qobject_cast<QMessageBox *>(watched)) {
            if (unexpectedBox.isEmpty())
                unexpectedBox = box->windowTitle() + QStringLiteral(": ") + box->text();
            // Queued, so the box's own event loop is running when it is answered.
            QTimer::singleShot(0, box, &QWidget::close);
        }
    } else if (event->type() == QEvent::EnabledChange && watched == startButton && running
               && startButton->isEnabled() && isVerdict(statusLabel->text())) {
        running = false;
        // Queued, so the window finishes its own handling of the run's end first.
        QTimer::singleShot(0, this, &RunCapture::onRunEnded);
    }
    // The filter only watches; each event still reaches its receiver.
    return false;
}

void RunCapture::onRunEnded()
{
    watchdog.stop();
    qApp->removeEventFilter(this);
    // Checked before the verdict, so a run that asked something fails even if it ended in success.
    if (!unexpectedBox.isEmpty()) {
        fail(QStringLiteral("the run asked: ") + unexpectedBox);
        return;
    }
    if (statusLabel->text() != successVerdict) {
        fail(QStringLiteral("the run ended with \"%1\"; its log:\n%2")
                 .arg(statusLabel->text(), child<QTextBrowser>(window, "logBrowser")->toPlainText()));
        return;
    }
    if (!window.grab().save(imagePath, "PNG")) {
        fail(QStringLiteral("could not write ") + imagePath);
        return;
    }
    QCoreApplication::exit(0);
}

void RunCapture::onTimedOut()
{
    // The budget of 300000 ms is reported as "no verdict after 300 s".
    fail(QStringLiteral("no verdict after %1 s").arg(runBudgetMs / 1000));
}

void RunCapture::fail(const QString &reason)
{
    running = false;
    // start() can fail before the filter is installed; removing it then does nothing.
    qApp->removeEventFilter(this);
    qCritical("velmor-screenshot: %s", qUtf8Printable(reason));
    QCoreApplication::exit(1);
}
