// The GUI benchmarks' entry: one application object, offscreen unless told otherwise, and the
// window's modules found where the build puts them.

#include "platform/SharedModule.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    korvinta::SetModuleFolders({KORVINTA_MODULE_DIR});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
