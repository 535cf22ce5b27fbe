#include "TestDriver.h"
#include "TestTag.h"
#include "platform/ServeMainThread.h"
#include "ports/ScriptedPort.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

namespace korvinta {
namespace {

int CountEntries(const char* folder) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        count += entry->d_name[0] == '.' ? 0 : 1;
    }
    closedir(dir);
    return count;
}

int Threads() {
    return CountEntries("/proc/self/task");
}

int Handles() {
    return CountEntries("/proc/self/fd");
}

// Heap bytes in use. Sanitizer builds have their own allocator, and LeakSanitizer checks the
// leaks there: 0.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 0;
#else
    return mallinfo2().uordblks;
#endif
}

// One driver's life with something of everything: a port, a registered tag, requests still
// queued and a delivery waiting for the main thread when it goes.
void DriverLife(TScriptedPort& port) {
    TTestTag tag(1, 1);
    auto driver = Create<TTestDriver>(nullptr);
    driver->SetCommunicationPort(&port);
    tag.SetDriver(driver.get(), true);
    driver->ScanWrite(tag.Record(), {1});
    for (int i = 0; i < 5; ++i) {
        driver->ScanRead(tag.Record());
    }
    driver.reset();
    port.Clear(); // what the test port keeps is not the driver's
}

TEST(DriverLifecycle, AThousandDriversLeaveNoThreadHandleOrMemoryBehind) {
    auto port = Create<TScriptedPort>(nullptr);
    port->SetActive(true);
    for (int i = 0; i < 10; ++i) {
        DriverLife(*port);
    }
    ServeFor(20);
    const int threads = Threads();
    const int handles = Handles();
    const std::size_t heap = HeapInUse();

    for (int i = 0; i < 1000; ++i) {
        DriverLife(*port);
    }
    ServeFor(20);

    // An ended thread may stay listed for a moment after it was joined.
    EXPECT_TRUE(ServeUntil([&] { return Threads() == threads; })) << Threads() << " " << threads;
    EXPECT_EQ(Handles(), handles);
    const std::size_t now = HeapInUse();
    const std::size_t grown = now - std::min(heap, now);
    EXPECT_LT(grown, 32u * 1024u) << "heap grew by " << grown << " bytes";
}

} // namespace
} // namespace korvinta
