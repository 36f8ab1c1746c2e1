#pragma once

#include <QString>

// The name of the copy of the tool that ships beside the application.
QString bundledToolFileName();

// The copy beside the application in applicationDir if it exists, else the
// bare name, which the operating system resolves when the process is created.
QString conversionToolPathIn(const QString &applicationDir);

// What to run for every conversion and probe; looks afresh on every call.
QString conversionToolPath();

// True when neither the copy beside the application nor one on PATH is there.
bool isConversionToolMissing();

QString conversionToolHint();
