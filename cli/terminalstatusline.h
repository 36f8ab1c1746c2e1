#pragma once

#include <QString>

#include <cstdio>

// One line on a terminal that always shows the latest status, written over in
// place, as a window's status bar does. Writes nothing unless stream is a terminal.
class TerminalStatusLine
{
public:
    explicit TerminalStatusLine(std::FILE *stream);
    ~TerminalStatusLine();

    TerminalStatusLine(const TerminalStatusLine &) = delete;
    TerminalStatusLine &operator=(const TerminalStatusLine &) = delete;

    void show(const QString &text);
    // Leaves the line empty, with the cursor at its start.
    void clear();
    // Writes text to out (the log, on the same terminal) above the status line,
    // which is shown again below it.
    void writeAbove(std::FILE *out, const QByteArray &text);

private:
    void draw(const QString &text);

    std::FILE *const stream;
    const bool enabled;
    QString lastText;
    int shownColumns = 0;
};

// "\r", then text as it fits in columns, cut short with "…" (one column left
// free, so that the terminal does not wrap), padded with spaces over the
// shownColumns of the line before, and "\r" again after padding, so that the
// cursor ends after the text.
QString statusLineOver(int shownColumns, const QString &text, int columns);
