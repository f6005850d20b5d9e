#pragma once

#include <QString>

class QLineEdit;

// The edit's number, clamped to [low, high]; a clamped value is written back to the edit
// without re-entering its handlers. False (edit untouched) when the text is not a number.
bool clampedEditValue(QLineEdit *edit, double low, double high, double *value);

// Label beside an analog output's value: index 2 is the current output ("mA ="), any other
// index the voltage output ("V =").
QString analogOutputUnitLabel(int index);
