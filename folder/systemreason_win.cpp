/*
 * Words the calling thread's last error as trimmed system text, or as its bare number when the
 * system has no text for it.
 */
#include "folder/systemreason_win.h"

#include <windows.h>

QString lastSystemReason()
{
    // Read first, as later calls may replace it.
    const DWORD code = GetLastError();
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString reason = QString::fromWCharArray(text).trimmed();
    LocalFree(text);
    return reason.isEmpty() ? QStringLiteral("system error %1").arg(code) : reason;
}
