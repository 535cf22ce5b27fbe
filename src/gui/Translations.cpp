/*
 * Installs Qt's own qtbase translation for Russian from Qt's translations folder; the application
 * owns the translator, which is deleted at once if no file loads.
 */
#include "gui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace korvinta {

void LoadQtTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    // The program speaks Russian whatever the desktop's language.
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

} // namespace korvinta
