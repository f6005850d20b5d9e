/*
 * Installs two QTranslator catalogues owned by app: Qt's qtbase catalogue from Qt's translation
 * path, then the tool's own catalogue from the embedded resource. Only the second decides the
 * return value.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool Translations::install(QCoreApplication *app, const QLocale &locale)
{
    // Registers the translations resource so the ":/translations" path below resolves.
    Q_INIT_RESOURCE(translations);
    auto *qt = new QTranslator(app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    auto *own = new QTranslator(app);
    // Qt tries names built from the locale, for example "pelmar_de_DE" and then "pelmar_de", in
    // the resource folder.
    if (!own->load(locale, QStringLiteral("pelmar"), QStringLiteral("_"), QStringLiteral(":/translations"))) {
        delete own;
        return false;
    }
    QCoreApplication::installTranslator(own);
    return true;
}
