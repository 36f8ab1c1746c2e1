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
    void concatenationFailed();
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
