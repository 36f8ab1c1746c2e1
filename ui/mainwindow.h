#pragma once

#include <QMainWindow>
#include <QString>

class QDragEnterEvent;
class QDropEvent;
namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

signals:
    void splitFileProcessingStarted();
    void splitFileProcessingEnded();
    void processingStarted();
    void processingComplete();
    void processingTerminated();

private slots:
    void on_fileOpenButton_clicked();
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void on_fullyAutoCheckBox_stateChanged(int arg1);
    void updateLog(QString logMessage);

private:
    QString directoryPath() const;
    void selectFolder(const QString &folder);

    Ui::MainWindow *ui;
    QString logText;
    bool fullyAutomatic = false;
};
