/*
 * Follows exactly the same rule as OwnValidator: empty text or a lone minus pass, and otherwise
 * QString::toFloat must accept the text.
 */
#include "tables/own_validator_fluid.h"

#include "tables/tables_log.h"

QValidator::State OwnValidatorFluid::validate(QString &input, int &pos) const
{
    qCDebug(lcTables) << "validate" << input << pos;
    if (input.isEmpty() || input == QLatin1String("-"))
        return Acceptable;
    bool ok = false;
    input.toFloat(&ok);
    return ok ? Acceptable : Invalid;
}
