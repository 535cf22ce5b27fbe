// The GUI tests' entry: one application object (offscreen unless told otherwise) with the bridge
// that lets the polling thread reach the GUI thread, as the program has, and the window's modules
// found where the build puts them.

#include "gui/MainThreadBridge.h"
#include "platform/SharedModule.h"
#include "platform/Thread.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    korvinta::MainThreadBridge bridge;
    korvinta::SetModuleFolders({KORVINTA_MODULE_DIR});
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    korvinta::TThread::SetQueueShutDown(true);
    return result;
}
