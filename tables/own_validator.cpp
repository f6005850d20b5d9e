/*
 * Empty text and a lone minus pass, so a cell can be cleared or a negative number started;
 * anything else must parse.
 */
#include "tables/own_validator.h"

#include "tables/tables_log.h"

QValidator::State OwnValidator::validate(QString &input, int &pos) const
{
    qCDebug(lcTables) << "validate" << input << pos;
    if (input.isEmpty() || input == QLatin1String("-"))
        return Acceptable;
    bool ok = false;
    input.toFloat(&ok);
    return ok ? Acceptable : Invalid;
}
