#pragma once

#include "platform/Component.h"
#include "platform/Thread.h"
#include "ports/CommPort.h"

#include <atomic>

namespace korvinta {

// A protocol driver as a port sees it: it binds itself to one port, counts the notices it gets
// and unbinds itself when its port goes away.
class TFakeDriver : public TComponent, public IPortDriverEventNotification {
public:
    explicit TFakeDriver(TPortEventSet wanted = {}) : TComponent(nullptr), wanted_(wanted) {}
    ~TFakeDriver() override {
        if (port_ != nullptr) {
            port_->DetachDriver(this);
        }
    }

    void Bind(TCommPortDriver* port) {
        port_ = port;
        port->AttachDriver(this);
    }
    // Requires an earlier Bind, since port_ is used without a null check.
    void Unbind() {
        port_->DetachDriver(this);
        port_ = nullptr;
    }

    TNotifyEvent OpenedNoticeHandler() const override {
        return TNotifyEvent::Bind<&TFakeDriver::PortOpenedNotice>(Self());
    }
    TNotifyEvent ClosedNoticeHandler() const override {
        return TNotifyEvent::Bind<&TFakeDriver::PortClosedNotice>(Self());
    }
    TNotifyEvent DisconnectedNoticeHandler() const override {
        return TNotifyEvent::Bind<&TFakeDriver::PortDisconnectedNotice>(Self());
    }
    TPortEventSet WantedPortEvents() const override { return wanted_; }

    void PortOpenedNotice(TObject* sender) override { Record(opened, sender); }
    void PortClosedNotice(TObject* sender) override { Record(closed, sender); }
    void PortDisconnectedNotice(TObject* sender) override { Record(disconnected, sender); }
    // Every removal is counted, but only the bound port's removal detaches and forgets it, so the
    // destructor does not detach from that port a second time.
    void PortRemovedNotice(TCommPortDriver* port) override {
        ++removed;
        if (port == port_) {
            port_->DetachDriver(this);
            port_ = nullptr;
        }
    }
    void PortActiveChanged(TCommPortDriver* /*port*/) override { ++activeChanged; }

    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    std::atomic<int> disconnected{0};
    std::atomic<int> removed{0};
    std::atomic<int> activeChanged{0};
    std::atomic<int> onMainThread{0};
    std::atomic<int> withSender{0};

private:
    // The handler getters are const, but the bound delegate needs a mutable target because the
    // notices change the counters.
    TFakeDriver* Self() const { return const_cast<TFakeDriver*>(this); }
    void Record(std::atomic<int>& counter, TObject* sender) {
        onMainThread += IsMainThread() ? 1 : 0;
        withSender += sender != nullptr ? 1 : 0;
        ++counter;
    }

    TPortEventSet wanted_;
    TCommPortDriver* port_ = nullptr;
};

} // namespace korvinta
