#pragma once

class QLineEdit;

// The edit's number, clamped to [low, high]; a clamped value is written back to the edit
// without re-entering its handlers. False (edit untouched) when the text is not a number.
bool clampedEditValue(QLineEdit *edit, double low, double high, double *value);
