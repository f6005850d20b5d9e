#pragma once

#include <QLocale>

class QCoreApplication;

// Loads the tool's catalogue and Qt's own (standard buttons) for `locale`, the system's from
// LANG/LC_ALL unless told otherwise. English needs no catalogue.
class Translations
{
public:
    // True when the tool's catalogue for the locale's language was found and installed.
    static bool install(QCoreApplication *app, const QLocale &locale = QLocale());
};
