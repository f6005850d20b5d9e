/*
 * Picks the status-bar text for a search. With no candidates it hints to plug in the converter or
 * simulate one; otherwise it lists the ports joined by commas.
 */
#include "link/search_status.h"

#include <QCoreApplication>

QString searchStatusText(const QStringList &candidates)
{
    if (candidates.isEmpty())
        return QCoreApplication::translate("LinkController",
                                           "No USB serial port present. Plug in the converter, or start "
                                           "\"pelmar --simulate\" for a simulated converter.");
    return QCoreApplication::translate("LinkController", "Searching %1 …").arg(candidates.join(QStringLiteral(", ")));
}
