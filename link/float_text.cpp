#include "link/float_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

QByteArray floatBytes(float value)
{
    // Enough for the longest float ("-1.17549435e-38").
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray text(buffer, int(result.ptr - buffer));
    // The C library's notation ("1e-07", "1e+20"), as the files have always written exponents.
    const int e = text.indexOf('e');
    if (e >= 0) {
        QByteArray exponent = text.mid(e + 1);
        QByteArray sign = "+";
        if (exponent.startsWith('-') || exponent.startsWith('+')) {
            sign = exponent.left(1);
            exponent.remove(0, 1);
        }
        if (exponent.size() < 2)
            exponent.prepend('0');
        text = text.left(e + 1) + sign + exponent;
    }
    return text;
}

QString floatText(float value)
{
    return QString::fromLatin1(floatBytes(value));
}

bool parseFloatBytes(const QByteArray &text, float *value)
{
    QByteArray trimmed = text.trimmed();
    // from_chars takes no leading "+"; a sign after it would be a second one.
    if (trimmed.startsWith('+'))
        trimmed.remove(0, 1);
    if (trimmed.isEmpty() || trimmed.startsWith('+'))
        return false;
    const char *first = trimmed.constData();
    const char *last = first + trimmed.size();
    float parsed = 0;
    const std::from_chars_result result = std::from_chars(first, last, parsed);
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    if (value)
        *value = parsed;
    return true;
}

bool parseFloatText(const QString &text, float *value)
{
    // Non-Latin-1 characters become "?", which is no number.
    return parseFloatBytes(text.toLatin1(), value);
}

float floatTextOrZero(const QString &text)
{
    float value = 0;
    return parseFloatText(text, &value) ? value : 0.0f;
}
