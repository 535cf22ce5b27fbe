/*
 * Keeps one process-wide bit mapper editor behind a mutex. It can be registered only while none is
 * set, and unregistering clears it. Running copies it under the lock and calls it outside, so the
 * editor may register or unregister without deadlock.
 */
#include "tags/PLCNumberMappable.h"

#include "platform/Exception.h"

#include <mutex>

namespace korvinta {
namespace {

struct TBitMapperRegistry {
    std::mutex mutex;
    TBitMapperEditor editor;
};

TBitMapperRegistry& Registry() {
    static TBitMapperRegistry registry;
    return registry;
}

} // namespace

void RegisterBitMapperEditor(TBitMapperEditor editor) {
    std::lock_guard lock(Registry().mutex);
    if (Registry().editor) {
        throw Exception("A Bit Mapper editor was already assigned.");
    }
    Registry().editor = std::move(editor);
}

void UnregisterBitMapperEditor() {
    std::lock_guard lock(Registry().mutex);
    Registry().editor = nullptr;
}

void TPLCNumberMappable::RunBitMapper() {
    TBitMapperEditor editor;
    {
        std::lock_guard lock(Registry().mutex);
        editor = Registry().editor;
    }
    if (!editor) {
        throw Exception("None bit mapper tool has been assigned!");
    }
    editor(*this);
}

} // namespace korvinta
