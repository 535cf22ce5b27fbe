#pragma once

#include "tags/PLCNumber.h"

#include <functional>

namespace korvinta {

class TPLCNumberMappable;

// The design environment's bit-mapper editor for numeric tags.
using TBitMapperEditor = std::function<void(TPLCNumberMappable& tag)>;

// Registers the editor; a second one raises "A Bit Mapper editor was already assigned.".
void RegisterBitMapperEditor(TBitMapperEditor editor);
// The design environment withdraws its editor.
void UnregisterBitMapperEditor();

// A numeric tag whose bits can be mapped to other tags at design time.
class TPLCNumberMappable : public TPLCNumber {
public:
    explicit TPLCNumberMappable(TComponent* owner) : TPLCNumber(owner) {}

    // Runs the registered editor on this tag; without one raises
    // "None bit mapper tool has been assigned!".
    void RunBitMapper();
};

} // namespace korvinta
