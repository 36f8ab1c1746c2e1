#pragma once

class QApplication;
class QWidget;

// Dresses the whole application in the embedded dark theme; without it the
// application keeps the platform's native look.
void applyDarkStyleSheet(QApplication &application);

// Warns once, over the shown window, when the conversion tool cannot be found.
void warnIfConversionToolMissing(QWidget *window);
