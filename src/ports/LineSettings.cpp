/*
 * Turns parsed line settings into a termios configuration. A table maps bit rates to the terminal
 * driver's speed constants, and ApplyLineSettings makes a raw line and then sets framing, parity,
 * stop bits and speed. IsSupportedBaudRate answers from the same table, so a speed passes the
 * mode-string check only when it can also be set here.
 */
#include "ports/LineSettings.h"

#include <iterator>

namespace korvinta {
namespace {

struct TSpeed {
    std::uint32_t baudRate;
    speed_t constant;
};

// Only these twenty rates are accepted; a rate outside the table, e.g. 14400, makes FindSpeed
// return nullptr.
constexpr TSpeed speeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

const TSpeed* FindSpeed(std::uint32_t baudRate) {
    for (const TSpeed& speed : speeds) {
        if (speed.baudRate == baudRate) {
            return &speed;
        }
    }
    return nullptr;
}

tcflag_t CharacterSize(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    // Any value other than 5, 6 or 7 gives 8 data bits.
    default:
        return CS8;
    }
}

} // namespace

bool IsSupportedBaudRate(std::uint32_t baudRate) {
    return FindSpeed(baudRate) != nullptr;
}

void ApplyLineSettings(const TSerialLineSettings& settings, termios& options) {
    cfmakeraw(&options);
    options.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // Clearing these bits first makes the result independent of what the device held before;
    // clearing CRTSCTS turns hardware flow control off.
    options.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    options.c_cflag |= CLOCAL | CREAD | CharacterSize(settings.DataBits);
    if (settings.Parity != spNone) {
        options.c_cflag |= PARENB;
    }
    if (settings.Parity == spOdd) {
        options.c_cflag |= PARODD;
    }
    if (settings.StopBits == 2) {
        options.c_cflag |= CSTOPB;
    }
    // With O_NONBLOCK an empty line then reads as EAGAIN, and 0 bytes means the line hung up.
    options.c_cc[VMIN] = 1;
    options.c_cc[VTIME] = 0;
    // An unlisted rate leaves the speed that options already held.
    if (const TSpeed* speed = FindSpeed(settings.BaudRate)) {
        cfsetispeed(&options, speed->constant);
        cfsetospeed(&options, speed->constant);
    }
}

} // namespace korvinta
