#pragma once

class QApplication;
class QWidget;

// Before the QApplication exists: the whole window follows the display's
// scaling (125 %, 150 %, 200 %), pictures included, rather than its fonts alone
// growing inside a form laid out in pixels.
void followDisplayScaling();

// Makes the log's own font available from the compiled-in resources, since
// neither Debian nor a stock Windows has it.
void registerLogFont();

// Dresses the whole application in the embedded dark theme; without it the
// application keeps the platform's native look.
void applyDarkStyleSheet(QApplication &application);

// Ends the event loop the moment the last window has closed, whatever local
// event loops are running at that moment.
void quitWhenLastWindowCloses(QApplication &application);

// Warns once, over the shown window, when the conversion tool cannot be found.
void warnIfConversionToolMissing(QWidget *window);
