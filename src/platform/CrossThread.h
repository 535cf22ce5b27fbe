#pragma once

#include "platform/Thread.h"

namespace korvinta {

// The base of the stack's background threads (driver scan and update threads, port notification
// threads): a TThread created suspended and let run by Start.
class TCrossThread : public TThread {
public:
    TCrossThread() = default;
};

} // namespace korvinta
