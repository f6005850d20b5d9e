#pragma once

#include <QDoubleValidator>
#include <QIntValidator>

// The page reads every number in the C locale without group separators; its validators accept
// exactly those texts, whatever the application's locale.
inline QLocale plainNumberLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

// Decimal entry in the C locale without group separators and without an exponent.
class PlainDoubleValidator : public QDoubleValidator
{
public:
    PlainDoubleValidator(double bottom, double top, int decimals, QObject *parent = nullptr)
        : QDoubleValidator(bottom, top, decimals, parent)
    {
        setLocale(plainNumberLocale());
        setNotation(QDoubleValidator::StandardNotation);
    }
};

// Integer entry in the C locale without group separators.
class PlainIntValidator : public QIntValidator
{
public:
    PlainIntValidator(int bottom, int top, QObject *parent = nullptr)
        : QIntValidator(bottom, top, parent)
    {
        setLocale(plainNumberLocale());
    }
    explicit PlainIntValidator(QObject *parent = nullptr) : QIntValidator(parent)
    {
        setLocale(plainNumberLocale());
    }
};
