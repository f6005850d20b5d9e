#pragma once

#include <QValidator>

// The fluid tables' cell validator; it accepts exactly what OwnValidator accepts.
class OwnValidatorFluid : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};
