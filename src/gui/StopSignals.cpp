/*
 * Turns SIGTERM and SIGINT into a call on the GUI thread through a nonblocking socket pair kept at
 * file scope. The handler writes one byte to one end, a QSocketNotifier on the other end wakes the
 * event loop, and Received drains the bytes and calls the stop callback. The constructor sets up
 * the pair and both handlers; the destructor restores the defaults and closes the pair.
 */
#include "gui/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace korvinta {
namespace {

// The signal handler may only write to a descriptor; the notifier reads on the GUI thread.
int signalPipe[2] = {-1, -1};

extern "C" void WriteStopByte(int /*signal*/) {
    const char byte = 1;
    // The result is ignored: on a nonblocking socket a full buffer drops the byte, and the bytes
    // already waiting still wake the notifier.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

StopSignals::StopSignals(std::function<void()> onStop, QObject* parent)
    : QObject(parent), onStop_(std::move(onStop)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        throw std::runtime_error("Cannot create the signal socket pair");
    }
    for (const int fd : signalPipe) {
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::Received);

    struct sigaction action {};
    action.sa_handler = WriteStopByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

StopSignals::~StopSignals() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void StopSignals::Received() {
    char bytes[16];
    // Every waiting byte is drained, so several signals that arrive before this runs lead to one
    // call.
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
    }
    if (onStop_) {
        onStop_();
    }
}

} // namespace korvinta
