#include "support/standintools.h"

#include <QDir>
#include <QFile>

namespace {

// Puts PATH back as it was, also when a failed check leaves the body early.
class PathOverride
{
public:
    explicit PathOverride(const QStringList &folders)
        : wasSet(qEnvironmentVariableIsSet("PATH"))
        , previous(qgetenv("PATH"))
    {
        QStringList nativeFolders;
        for (const QString &folder : folders)
            nativeFolders << QDir::toNativeSeparators(folder);
        qputenv("PATH", QFile::encodeName(nativeFolders.join(QDir::listSeparator())));
    }

    ~PathOverride()
    {
        if (wasSet)
            qputenv("PATH", previous);
        else
            qunsetenv("PATH");
    }

    PathOverride(const PathOverride &) = delete;
    PathOverride &operator=(const PathOverride &) = delete;

private:
    const bool wasSet;
    const QByteArray previous;
};

} // namespace

QString writeStandInTool(const QString &folder, const QString &name, const QString &shellBody)
{
    const QString path = QDir(folder).filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    const QByteArray text = "#!/bin/sh\n" + shellBody.toLocal8Bit() + '\n';
    if (script.write(text) != text.size())
        return QString();
    script.close();
    if (!script.setPermissions(script.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                               | QFileDevice::ExeOther))
        return QString();
    return path;
}

void withPath(const QStringList &folders, const std::function<void()> &body)
{
    const PathOverride pathOverride(folders);
    body();
}

void withPathPrepended(const QString &folder, const std::function<void()> &body)
{
    const QString current = QFile::decodeName(qgetenv("PATH"));
    QStringList folders{folder};
    if (!current.isEmpty())
        folders << current.split(QDir::listSeparator());
    withPath(folders, body);
}
