// korvinta: the operator's window onto the СРК controller.

#include "app/UserFolders.h"
#include "gui/AlarmSoundThread.h"
#include "gui/FontConfigWarmUp.h"
#include "gui/MainThreadBridge.h"
#include "gui/MainWindow.h"
#include "gui/StopSignals.h"
#include "gui/Translations.h"
#include "platform/SharedModule.h"
#include "platform/Thread.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace korvinta;

namespace {

// The window's whole life: the settings are written and the journal closed when it returns.
int RunWindow(int argc, char** argv) {
    const FontConfigWarmUp fonts;
    QApplication application(argc, argv);
    QApplication::setApplicationName("korvinta");
    QApplication::setApplicationDisplayName("Корвинта");
    QApplication::setDesktopFileName("korvinta");
    LoadQtTranslations(application);
    MainThreadBridge bridge;

    const std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
    SetModuleFolders(ProgramModuleFolders(program));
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

} // namespace

int main(int argc, char** argv) {
    const int result = RunWindow(argc, argv);
    // A sound thread the sound system still holds also holds a lock that the sound library's own
    // clean-up at exit waits for, up to the library's half-minute time-out. Everything of ours is
    // done by now, so the library's clean-up is skipped.
    if (AlarmSoundThread::AnyLeftBehind()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
