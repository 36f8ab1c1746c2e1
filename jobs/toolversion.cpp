/*
 * Picks the version line out of a tool's output and keeps it in a table that lives as long as the
 * process. The key is made from the tool file's path, size and modification time, so a file that
 * differs in one of them finds no entry.
 */
#include "jobs/toolversion.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

QString toolIdentity(const QString &toolPath)
{
    const QFileInfo tool(toolPath);
    return tool.absoluteFilePath() + QLatin1Char('|') + QString::number(tool.size()) + QLatin1Char('|')
        + QString::number(tool.lastModified().toMSecsSinceEpoch());
}

QHash<QString, QString> &rememberedVersions()
{
    static QHash<QString, QString> versions;
    return versions;
}

} // namespace

QString bannerVersionLine(const QString &toolOutput)
{
    static const QRegularExpression banner(QStringLiteral("^\\S+ version \\S+"));
    const QString firstLine = toolOutput.section(QLatin1Char('\n'), 0, 0).trimmed();
    return banner.match(firstLine).hasMatch() ? firstLine : QString();
}

void rememberToolVersion(const QString &toolPath, const QString &versionLine)
{
    // An empty line, as bannerVersionLine gives for output without a banner, must not replace a
    // version already known.
    if (!versionLine.isEmpty())
        rememberedVersions().insert(toolIdentity(toolPath), versionLine);
}

QString rememberedToolVersion(const QString &toolPath)
{
    return rememberedVersions().value(toolIdentity(toolPath));
}
