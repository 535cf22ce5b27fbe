#pragma once

namespace korvinta {

// Lets the stack's threads run code on the GUI thread: every request they make for the main
// thread (Synchronize, Queue) posts one call into Qt's event loop, which serves it. Lives as long
// as the application object, on the GUI thread.
class MainThreadBridge {
public:
    MainThreadBridge();
    ~MainThreadBridge();
    MainThreadBridge(const MainThreadBridge&) = delete;
    MainThreadBridge& operator=(const MainThreadBridge&) = delete;
};

} // namespace korvinta
