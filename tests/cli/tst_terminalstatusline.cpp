/*
 * Compares the exact characters statusLineOver() returns for a given number of columns already
 * shown, a new text and a terminal width.
 */
#include "cli/terminalstatusline.h"

#include <QtTest>

class TestTerminalStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void writesOverTheLineBefore_data();
    void writesOverTheLineBefore();
};

void TestTerminalStatusLine::writesOverTheLineBefore_data()
{
    QTest::addColumn<int>("shownColumns");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("written");

    QTest::newRow("first") << 0 << "Joining · 4%" << 80 << "\rJoining · 4%";
    QTest::newRow("longer than before") << 3 << "Joining · 40%" << 80 << "\rJoining · 40%";
    // Three blanks cover the rest of the 6 columns; the text is then written again so that the
    // cursor ends right after it.
    QTest::newRow("shorter: the rest blanked") << 6 << "abc" << 80 << "\rabc   \rabc";
    QTest::newRow("cleared") << 4 << "" << 80 << "\r    \r";
    // Of 12 columns 11 may be used: the 10 letters of "Converting" and the ellipsis.
    QTest::newRow("cut short, one column free") << 0 << "Converting cam0_12.ts" << 12 << "\rConverting\u2026";
    // A width of 0 cuts nothing.
    QTest::newRow("width unknown") << 0 << "Converting cam0_12.ts" << 0 << "\rConverting cam0_12.ts";
}

void TestTerminalStatusLine::writesOverTheLineBefore()
{
    QFETCH(int, shownColumns);
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(QString, written);

    QCOMPARE(statusLineOver(shownColumns, text, columns), written);
}

QTEST_GUILESS_MAIN(TestTerminalStatusLine)
#include "tst_terminalstatusline.moc"
