#pragma once

#include <QValidator>

// Lets through a number (C locale, as QString::toFloat reads it), the empty text or a lone minus sign;
// everything else is refused outright, never Intermediate.
class OwnValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};
