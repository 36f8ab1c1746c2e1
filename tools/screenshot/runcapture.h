#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QEvent;
class QLabel;
class QMainWindow;
class QPushButton;

// Plays the user through one run of a shown window: drops a folder on it, ticks
// "Fully Automatic", presses "Convert!" and, once the verdict is in and the
// buttons are back, saves what the window shows as a PNG.
class RunCapture : public QObject
{
    Q_OBJECT

public:
    explicit RunCapture(QMainWindow &window, const QString &imagePath);

    // Quits the application when done: exit code 0 only once the picture of a
    // successful run has been written.
    void start(const QString &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onRunEnded();
    void onTimedOut();
    void fail(const QString &reason);

    QMainWindow &window;
    const QString imagePath;
    QPushButton *const startButton;
    QLabel *const statusLabel;
    QTimer watchdog;
    bool running = false;
    // Every box is a question the run should not have asked; it spoils the picture.
    QString unexpectedBox;
};
