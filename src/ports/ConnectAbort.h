#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace korvinta {

// Ends network connection attempts under way from another thread, so that whoever gives up on a
// connection (the operator disconnects, the window closes) never waits for an attempt's time
// limit. Shared between the one who may give up and the ports that connect for it.
class TConnectAbort {
public:
    // While a registration lives, its stop is called once on Abort; at once when the abort
    // has already happened. Ending the registration waits for a stop being called.
    class TRegistration {
    public:
        TRegistration() = default;
        ~TRegistration();
        TRegistration(TRegistration&& other) noexcept;
        TRegistration& operator=(TRegistration&&) = delete;
        TRegistration(const TRegistration&) = delete;
        TRegistration& operator=(const TRegistration&) = delete;

    private:
        friend class TConnectAbort;
        TRegistration(TConnectAbort* owner, std::uint64_t id) : owner_(owner), id_(id) {}
        TConnectAbort* owner_ = nullptr;
        std::uint64_t id_ = 0;
    };

    TConnectAbort() = default;
    TConnectAbort(const TConnectAbort&) = delete;
    TConnectAbort& operator=(const TConnectAbort&) = delete;

    [[nodiscard]] TRegistration Watch(std::function<void()> stop);
    void Abort();
    bool Aborted() const;

private:
    void Forget(std::uint64_t id);

    // Held while stops run, so a registration never ends during its own stop's call.
    mutable std::mutex lock_;
    bool aborted_ = false;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::function<void()>> stops_;
};

} // namespace korvinta
