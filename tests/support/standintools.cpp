#include "support/standintools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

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

#ifdef Q_OS_WIN
const QString executableSuffix = QStringLiteral(".exe");
#else
const QString executableSuffix;
#endif

} // namespace

QString standInToolName()
{
    return QStringLiteral("ffmpeg") + executableSuffix;
}

QString standInProgram()
{
    // The build puts the program beside every test executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velmor_standin") + executableSuffix;
}

QString installStandInTool(const QString &folder, const QString &script)
{
    const QString program = QDir(folder).filePath(standInToolName());
    QFile::remove(program);
    if (!QFile::copy(standInProgram(), program))
        return QString();
    // The program swaps its own extension for .standin, so ffmpeg and ffmpeg.exe both look for
    // this name.
    QFile side(QDir(folder).filePath(QStringLiteral("ffmpeg.standin")));
    const QByteArray text = script.toUtf8() + '\n';
    if (!side.open(QIODevice::WriteOnly | QIODevice::Truncate) || side.write(text) != text.size())
        return QString();
    return program;
}

bool startHoldingStandIn(QProcess &process, const QString &script)
{
    process.start(standInProgram(), {QStringLiteral("-script"), script});
    // Waits up to 10 seconds for the first output; a script that prints another line first makes
    // this false.
    return process.waitForStarted() && process.waitForReadyRead(10000)
        && process.readLine().trimmed() == QByteArrayLiteral("holding");
}

void withPath(const QStringList &folders, const std::function<void()> &body)
{
    // Needs a name: an unnamed temporary would put PATH back before body runs.
    const PathOverride pathOverride(folders);
    body();
}

void withPathPrepended(const QString &folder, const std::function<void()> &body)
{
    // Splitting an empty PATH would add one empty folder name, hence the check below.
    const QString current = QFile::decodeName(qgetenv("PATH"));
    QStringList folders{folder};
    if (!current.isEmpty())
        folders << current.split(QDir::listSeparator());
    withPath(folders, body);
}
