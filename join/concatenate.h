#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

class QFile;

// Joins the segments of one split run end to end on a thread of its own. The
// output appears under its name only after the joined bytes were counted.
class Concatenate : public QThread
{
    Q_OBJECT

public:
    explicit Concatenate(const QStringList &files, const QString &folderPath,
                         const QString &outputPath);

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

    const QStringList files;
    const QString folderPath; // ends in "/"
    const QString outputPath;
};
