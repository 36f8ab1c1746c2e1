/*
 * Gives a partial file its final name, or logs and counts the failure and deletes the partial
 * file.
 */
#include "ui/mainwindow.h"

#include <QFile>

void MainWindow::renameIntoPlace(const QString &fileName, const QString &partialPath, const QString &outputPath)
{
    // QFile::rename does not overwrite, so an existing output has to go first.
    QFile::remove(outputPath);
    if (QFile::rename(partialPath, outputPath))
        return;
    updateLog(QStringLiteral("Failed to convert ") + fileName + QStringLiteral(" - could not rename ") + partialPath
              + QStringLiteral(" into place\n"));
    QFile::remove(partialPath);
    ++failureCount;
}
