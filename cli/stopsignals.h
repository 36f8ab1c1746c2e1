#pragma once

#include <QObject>

// Tells of the user's wish to stop the program from outside it: SIGINT
// (Ctrl+C) and SIGTERM, or on Windows Ctrl+C, Ctrl+Break and the console's
// closing. Told on the thread that made the object, by the event loop, so that
// the run is stopped as a close of the window stops it. One at a time.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // Where the console is closing, the system ends the program soon after the
    // handler returns; held back until this is called, at most a few seconds.
    void stopped();

signals:
    void stopRequested();

private:
    struct Platform;
    Platform *const platform;
};
