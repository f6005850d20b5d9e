#include "settings/edit_values.h"

#include "calc/flow_units.h"

#include <QLineEdit>
#include <QSignalBlocker>

bool clampedEditValue(QLineEdit *edit, double low, double high, double *value)
{
    double parsed = 0;
    if (!parseDecimal(edit->text(), &parsed))
        return false;
    if (parsed < low || parsed > high) {
        parsed = qBound(low, parsed, high);
        const QSignalBlocker block(edit);
        // Fixed notation: the edits accept no exponent, and the limits are whole numbers.
        edit->setText(QString::number(parsed, 'f', 0));
    }
    *value = parsed;
    return true;
}

QString analogOutputUnitLabel(int index)
{
    return index == 2 ? QStringLiteral("mA =") : QStringLiteral("V =");
}
