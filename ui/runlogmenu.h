#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QPoint;
class QTextBrowser;

// The log view's context menu, with the view's own actions and two more: open the
// latest run's kept log, and show the folder that keeps the logs. Both wait
// until a run has begun its log.
class RunLogMenu : public QObject
{
    Q_OBJECT

public:
    // latestLog gives the path of the latest run's log file, empty before the first.
    RunLogMenu(QTextBrowser *view, std::function<QString()> latestLog);

private slots:
    void onContextMenuRequested(const QPoint &position);

private:
    QTextBrowser *const view;
    const std::function<QString()> latestLog;
};
