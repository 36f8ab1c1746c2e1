/*
 * Keeps one status line current by rewriting it in place. Every change goes through draw(), which
 * remembers how many characters are on screen so that the next, shorter text can blank out the
 * rest. Log text is written by clearing the line, writing, and drawing the last status again.
 */
#include "cli/terminalstatusline.h"

#include "cli/terminal.h"

namespace {

QString fitted(const QString &text, int columns)
{
    // With 80 columns, 79 characters pass whole; 80 become 78 and the ellipsis. An unknown width
    // of 0 cuts nothing.
    if (columns > 1 && text.size() > columns - 1)
        return text.left(columns - 2) + QChar(0x2026);
    return text;
}

} // namespace

QString statusLineOver(int shownColumns, const QString &text, int columns)
{
    const QString line = fitted(text, columns);
    QString out = QLatin1Char('\r') + line;
    if (line.size() < shownColumns)
        out += QString(shownColumns - line.size(), QLatin1Char(' ')) + QLatin1Char('\r') + line;
    return out;
}

TerminalStatusLine::TerminalStatusLine(std::FILE *stream)
    : stream(stream)
    , enabled(isTerminal(stream))
{
}

TerminalStatusLine::~TerminalStatusLine()
{
    clear();
}

void TerminalStatusLine::show(const QString &text)
{
    lastText = text;
    draw(text);
}

void TerminalStatusLine::clear()
{
    draw(QString());
}

void TerminalStatusLine::writeAbove(std::FILE *out, const QByteArray &text)
{
    draw(QString());
    std::fwrite(text.constData(), 1, std::size_t(text.size()), out);
    std::fflush(out);
    draw(lastText);
}

void TerminalStatusLine::draw(const QString &text)
{
    // Clearing an already empty line writes nothing.
    if (!enabled || (text.isEmpty() && shownColumns == 0))
        return;
    const int columns = terminalColumns(stream);
    std::fputs(statusLineOver(shownColumns, text, columns).toUtf8().constData(), stream);
    std::fflush(stream);
    shownColumns = fitted(text, columns).size();
}
