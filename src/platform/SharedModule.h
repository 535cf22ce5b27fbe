#pragma once

// Parts of a program kept in shared objects of their own (korvinta-<name>.so) and loaded when
// first needed, so that the libraries only they use are not loaded while the program starts. A
// module once loaded stays loaded to the end of the process: objects it made may outlive any
// holder, and the libraries it brought keep threads of their own.

#include <bit>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvinta {

// A module or its entry could not be loaded; what() is the loader's reason, naming the file.
class TModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folders a program at `programFile` finds its modules in, first to last: the installed
// layout's <program folder>/../lib/korvinta/modules, then the program's own folder (a build tree).
std::vector<std::filesystem::path> ProgramModuleFolders(const std::filesystem::path& programFile);

// Where ModuleEntry looks; set by the program's entry before any module is loaded.
void SetModuleFolders(std::vector<std::filesystem::path> folders);

// The address of `symbol` in module `name`, from the first of the module folders that holds
// korvinta-<name>.so. Safe from any thread. Throws TModuleError.
void* ModuleEntry(const std::string& name, const char* symbol);

// The module's entry as the function it is.
template <typename TFunction>
TFunction* ModuleFunction(const std::string& name, const char* symbol) {
    return std::bit_cast<TFunction*>(ModuleEntry(name, symbol));
}

} // namespace korvinta
