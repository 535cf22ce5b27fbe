#pragma once

class QCoreApplication;

namespace korvinta {

// Loads Qt's own Russian texts (standard buttons, the context menus of text fields, file
// dialogs), so nothing the operator sees is English.
void LoadQtTranslations(QCoreApplication& application);

} // namespace korvinta
