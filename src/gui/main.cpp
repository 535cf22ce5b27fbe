// korvinta: the operator's window onto the СРК controller.

#include "app/UserFolders.h"
#include "gui/MainThreadBridge.h"
#include "gui/MainWindow.h"
#include "gui/StopSignals.h"
#include "gui/Translations.h"
#include "platform/Thread.h"

#include <QApplication>
#include <QSessionManager>

#include <filesystem>

using namespace korvinta;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("korvinta");
    QApplication::setApplicationDisplayName("Корвинта");
    QApplication::setDesktopFileName("korvinta");
    LoadQtTranslations(application);
    MainThreadBridge bridge;

    const std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
    TForm1 form(SettingsFilePath(program), (program.parent_path() / "alarm.wav").string(),
                JournalStorePath());
    form.show();

    // Stopped from outside, or the desktop session ends: closed as "Выход" closes it.
    StopSignals stop([&form] { form.close(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager& /*manager*/) { form.close(); });

    const int result = QApplication::exec();
    TThread::SetQueueShutDown(true);
    return result;
}
