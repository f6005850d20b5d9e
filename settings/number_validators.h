#pragma once

#include <QDoubleValidator>

// Decimal entry in the C locale without group separators and without an exponent.
class PlainDoubleValidator : public QDoubleValidator
{
public:
    PlainDoubleValidator(double bottom, double top, int decimals, QObject *parent = nullptr)
        : QDoubleValidator(bottom, top, decimals, parent)
    {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        setLocale(c);
        setNotation(QDoubleValidator::StandardNotation);
    }
};
