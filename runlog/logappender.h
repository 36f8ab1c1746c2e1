#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QTextBrowser;

// Puts log texts into the view in batches, at most one batch per interval: a text
// that follows a quiet spell goes in with the event loop's next pass, and every
// text that arrives within the interval after a batch waits for the next one.
// Each batch is one insert followed by one scroll to the last line, so a backlog
// or a loop that logs a line per removed segment is laid out and painted a few
// times a second rather than per text. A box that blocks the window puts every
// waiting text in first: no question is asked about a line not yet shown.
class LogAppender : public QObject
{
    Q_OBJECT

public:
    // Lives and dies with the view.
    explicit LogAppender(QTextBrowser *view);

    void append(const QString &text);
    // Puts every waiting text into the view now.
    void flush();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextBrowser *const view;
    QString pending;
    QTimer nextBatch;
    QElapsedTimer sinceBatch;
};
