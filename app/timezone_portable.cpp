#include "app/timezone.h"

void settleTimeZone()
{
    // Only glibc looks at its zone file again at every conversion.
}
