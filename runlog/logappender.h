#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QTextBrowser;

// Puts log texts into the view in batches. Every text that arrives before the
// event loop's next pass goes in with that pass, in one insert followed by one
// scroll to the last line, so a backlog of texts is laid out once, not per text.
class LogAppender : public QObject
{
    Q_OBJECT

public:
    // Lives and dies with the view.
    explicit LogAppender(QTextBrowser *view);

    void append(const QString &text);
    // Puts every waiting text into the view now.
    void flush();

private:
    QTextBrowser *const view;
    QString pending;
    QTimer nextPass;
};
