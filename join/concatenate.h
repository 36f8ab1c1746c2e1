#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

class QFile;
class StopGuard;

// Joins the segments of one split run end to end on a thread of its own. The
// output appears under its name only after the joined bytes were counted.
class Concatenate : public QThread
{
    Q_OBJECT

public:
    // Gives up between reads once stop is stopping; without stop it joins to the end.
    explicit Concatenate(const QStringList &files, const QString &folderPath,
                         const QString &outputPath, const StopGuard *stop = nullptr);

signals:
    void concatenationStarted();
    void concatenationMessage(QString message);
    // failure is the line that says what was not joined and why.
    void concatenationFailed(QString failure);
    // The joined file is in place, dated like the last segment and, where the system
    // sets one, made at recordingStart, when the first segment's recording began;
    // datesRefused is why the file system would not take the dates, if so.
    // Emitted just before concatenationEnded.
    void joinedFileDated(qint64 recordingStart, QString datesRefused);
    void concatenationEnded();

protected:
    void run() override;

private:
    // Returns why the joining stopped early, or an empty text.
    QString appendSegments(QFile &output, qint64 &expectedBytes);
    bool stopping() const;

    const QStringList files;
    const QString folderPath; // ends in "/"
    const QString outputPath;
    const StopGuard *const stop;
};
