#pragma once

#include <QByteArray>
#include <QString>

// Floats as text for everything that is shown and read back (pages, project and fluid files):
// the shortest text that reads back as the same float ("0.86", "117.31234", "1e-07"), so a
// value nobody edited keeps its bits.
QByteArray floatBytes(float value);
QString floatText(float value);

// Reads a decimal text (C locale, no group separators, surrounding blanks allowed) straight to
// the nearest float, never through a double: a text from floatText gives back its float. False
// for text that is no number or lies beyond the float range.
bool parseFloatText(const QString &text, float *value);
bool parseFloatBytes(const QByteArray &text, float *value);
// The float of a text, 0 for a text that is no number (as a table cell counts it).
float floatTextOrZero(const QString &text);
