/*
 * Finds and loads module shared objects by name from one process-wide folder list. The program
 * sets the list once. ModuleEntry copies the list and takes the first folder that holds
 * korvinta-<name>.so. It then opens that file and looks up the requested symbol, throwing
 * TModuleError at each step that fails.
 */
#include "platform/SharedModule.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

namespace korvinta {
namespace {

struct TModuleFolders {
    std::mutex Lock;
    std::vector<std::filesystem::path> Folders;
};

// A function-local static, so the list is built on first use by whichever thread calls first.
TModuleFolders& Folders() {
    static TModuleFolders folders;
    return folders;
}

std::string LoaderError() {
    const char* error = dlerror();
    return error != nullptr ? error : "unknown loader error";
}

} // namespace

std::vector<std::filesystem::path> ProgramModuleFolders(const std::filesystem::path& programFile) {
    const std::filesystem::path folder = programFile.parent_path();
    // For /opt/k/bin/prog this gives /opt/k/lib/korvinta/modules and then /opt/k/bin.
    // lexically_normal removes the bin/.. step without touching the disk.
    return {(folder / ".." / "lib" / "korvinta" / "modules").lexically_normal(), folder};
}

void SetModuleFolders(std::vector<std::filesystem::path> folders) {
    TModuleFolders& shared = Folders();
    const std::lock_guard lock(shared.Lock);
    shared.Folders = std::move(folders);
}

void* ModuleEntry(const std::string& name, const char* symbol) {
    const std::string file = "korvinta-" + name + ".so";
    std::vector<std::filesystem::path> folders;
    {
        TModuleFolders& shared = Folders();
        const std::lock_guard lock(shared.Lock);
        // A copy, so the disk checks and the loading below run without holding the lock.
        folders = shared.Folders;
    }
    std::filesystem::path path;
    for (const auto& folder : folders) {
        // A folder that cannot be read counts as not holding the file instead of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / file, error)) {
            path = folder / file;
            break;
        }
    }
    if (path.empty()) {
        // The message lists every searched folder separated by commas, or a fixed text when the
        // list is empty.
        std::string where;
        for (const auto& folder : folders) {
            where += (where.empty() ? "" : ", ") + folder.string();
        }
        throw TModuleError(file +
                           " нет в папках модулей: " + (where.empty() ? "(не заданы)" : where));
    }
    // dlopen and dlsym are safe from several threads; a module loaded twice is the same one.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves all of the module's undefined symbols here, so a missing library fails now
    // and not at a later call.
    if (module == nullptr) {
        throw TModuleError(LoaderError());
    }
    void* entry = dlsym(module, symbol);
    if (entry == nullptr) {
        throw TModuleError(LoaderError());
    }
    return entry;
}

} // namespace korvinta
