#pragma once

#include <QString>
#include <QTemporaryDir>

// A scratch folder with a card folder in it, and a folder for stand-in tools
// where the test puts some; all of it goes with the object.
class ScratchCard
{
public:
    explicit ScratchCard(const QString &cardName, bool withTools = false);

    ScratchCard(const ScratchCard &) = delete;
    ScratchCard &operator=(const ScratchCard &) = delete;

    bool isValid() const { return valid; }
    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }
    QString card() const { return cardPath; }
    QString tools() const { return toolsPath; }

private:
    QTemporaryDir dir;
    const QString cardPath;
    const QString toolsPath;
    const bool valid;
};
