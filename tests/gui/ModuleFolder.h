#pragma once

// The window's modules looked for in one folder only while a guard lives (an empty one: as if
// they were not installed), and where the build puts them again afterwards.

#include "platform/SharedModule.h"

#include <filesystem>

namespace korvinta::test {

class ScopedModuleFolder {
public:
    explicit ScopedModuleFolder(const std::filesystem::path& folder) { SetModuleFolders({folder}); }
    ~ScopedModuleFolder() { SetModuleFolders({KORVINTA_MODULE_DIR}); }
    ScopedModuleFolder(const ScopedModuleFolder&) = delete;
    ScopedModuleFolder& operator=(const ScopedModuleFolder&) = delete;
};

} // namespace korvinta::test
