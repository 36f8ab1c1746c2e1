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
