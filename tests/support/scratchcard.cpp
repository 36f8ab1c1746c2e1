/*
 * Makes the folders while the members are initialised, so the header must declare dir, then both
 * paths, then valid.
 */
#include "support/scratchcard.h"

#include <QDir>

ScratchCard::ScratchCard(const QString &cardName, bool withTools)
    : cardPath(dir.filePath(cardName))
    , toolsPath(withTools ? dir.filePath(QStringLiteral("tools")) : QString())
    , valid(dir.isValid() && QDir().mkpath(cardPath) && (!withTools || QDir().mkpath(toolsPath)))
{
}
