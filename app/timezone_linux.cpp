#include "app/timezone.h"

#include <QByteArray>
#include <QtGlobal>

void settleTimeZone()
{
    // Without TZ, glibc looks at /etc/localtime again at every conversion; naming
    // that very file makes it the same zone, read once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}
