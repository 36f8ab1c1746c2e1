/*
 * Builds the log view's context menu afresh at each request, starting from the view's standard
 * menu. The log path is fetched at that moment and copied into both added actions, which are
 * enabled only if the file exists.
 */
#include "ui/runlogmenu.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QTextBrowser>
#include <QUrl>

RunLogMenu::RunLogMenu(QTextBrowser *view, std::function<QString()> latestLog)
    : QObject(view)
    , view(view)
    , latestLog(std::move(latestLog))
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &RunLogMenu::onContextMenuRequested);
}

void RunLogMenu::onContextMenuRequested(const QPoint &position)
{
    const QString log = latestLog();
    const bool kept = !log.isEmpty() && QFileInfo(log).isFile();
    QMenu *const menu = view->createStandardContextMenu(position);
    // Passing the flags matters: setParent() without them would clear the popup flag and embed the
    // menu in the view.
    menu->setParent(view, menu->windowFlags());
    menu->addSeparator();
    QAction *const openLog = menu->addAction(tr("Open This Run's Log"));
    openLog->setObjectName(QStringLiteral("openRunLogAction"));
    openLog->setEnabled(kept);
    connect(openLog, &QAction::triggered, this, [log] { QDesktopServices::openUrl(QUrl::fromLocalFile(log)); });
    QAction *const showFolder = menu->addAction(tr("Show Log Folder"));
    showFolder->setObjectName(QStringLiteral("showRunLogFolderAction"));
    showFolder->setEnabled(kept);
    connect(showFolder, &QAction::triggered, this,
            [log] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(log).absolutePath())); });
    // popup() returns at once, so the menu must outlive this function and deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view->viewport()->mapToGlobal(position));
}
