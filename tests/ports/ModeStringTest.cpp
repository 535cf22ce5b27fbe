/*
 * Tests for the serial line settings. They cover building mode strings from the baud, parity, stop
 * and data enumerations, and parsing such text back into settings. They also check how settings
 * become termios framing flags and speeds, and how serial time-outs follow from a single time-out
 * value. The round-trip test ties builder and parser together over every enumerated combination.
 */
#include "ports/ModeString.h"
#include "ports/SerialTimeouts.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

struct BuildCase {
    TSerialBaudRate baudRate;
    TSerialParity parity;
    TSerialStopBits stopBits;
    TSerialDataBits dataBits;
    const char* text;
};

TEST(ModeString, BuildsTheFourPartsInOrder) {
    const BuildCase cases[] = {
        {br19200, spNone, sb1, db8, "baud=19200 parity=N stop=1 data=8"},
        {br1200, spEven, sb2, db7, "baud=1200 parity=E stop=2 data=7"},
        {br110, spOdd, sb1, db5, "baud=110 parity=O stop=1 data=5"},
        {br300, spNone, sb2, db6, "baud=300 parity=N stop=2 data=6"},
        {br600, spNone, sb1, db8, "baud=600 parity=N stop=1 data=8"},
        {br2400, spNone, sb1, db8, "baud=2400 parity=N stop=1 data=8"},
        {br4800, spNone, sb1, db8, "baud=4800 parity=N stop=1 data=8"},
        {br9600, spNone, sb1, db8, "baud=9600 parity=N stop=1 data=8"},
        {br38400, spNone, sb1, db8, "baud=38400 parity=N stop=1 data=8"},
        {br57600, spNone, sb1, db8, "baud=57600 parity=N stop=1 data=8"},
        {br115200, spNone, sb1, db8, "baud=115200 parity=N stop=1 data=8"},
        // values outside their enumeration give the defaults
        {static_cast<TSerialBaudRate>(11), static_cast<TSerialParity>(7),
         static_cast<TSerialStopBits>(2), static_cast<TSerialDataBits>(9),
         "baud=19200 parity=N stop=1 data=8"},
    };
    for (const BuildCase& c : cases) {
        EXPECT_EQ(BuildModeString(c.baudRate, c.parity, c.stopBits, c.dataBits), c.text);
    }
}

TEST(ModeString, EveryBuiltStringParsesBackToItsSettings) {
    // Iterating by number relies on each enumeration running contiguously from br110 to br115200,
    // spNone to spEven, sb1 to sb2 and db5 to db8.
    for (unsigned baud = br110; baud <= br115200; ++baud) {
        for (unsigned parity = spNone; parity <= spEven; ++parity) {
            for (unsigned stop = sb1; stop <= sb2; ++stop) {
                for (unsigned data = db5; data <= db8; ++data) {
                    const std::string text = BuildModeString(
                        static_cast<TSerialBaudRate>(baud), static_cast<TSerialParity>(parity),
                        static_cast<TSerialStopBits>(stop), static_cast<TSerialDataBits>(data));
                    const auto settings = ParseModeString(text);
                    ASSERT_TRUE(settings.has_value()) << text;
                    EXPECT_EQ(settings->Parity, static_cast<TSerialParity>(parity)) << text;
                    // Stop bits are expected to be the enumerator's value plus one and data bits
                    // its value plus five, so sb1 means 1 stop bit and db5 means 5 data bits.
                    EXPECT_EQ(settings->StopBits, static_cast<int>(stop) + 1) << text;
                    EXPECT_EQ(settings->DataBits, static_cast<int>(data) + 5) << text;
                }
            }
        }
    }
}

TEST(ModeString, ParsesKeysInAnyOrderAndCase) {
    struct Case {
        const char* text;
        TSerialLineSettings settings;
    };
    // Keys ignore case and order and may be separated by spaces or tabs. A missing key keeps its
    // default: 19200 baud, no parity, 8 data bits, 1 stop bit. 921600 is accepted although it has
    // no enumerator.
    const Case cases[] = {
        {"baud=1200 parity=E stop=2 data=7", {1200, spEven, 7, 2}},
        {"DATA=5   Baud=115200\tPARITY=o", {115200, spOdd, 5, 1}},
        {"stop=2", {19200, spNone, 8, 2}},
        {"baud=921600 parity=n", {921600, spNone, 8, 1}},
    };
    for (const Case& c : cases) {
        const auto settings = ParseModeString(c.text);
        ASSERT_TRUE(settings.has_value()) << c.text;
        EXPECT_EQ(*settings, c.settings) << c.text;
    }
}

TEST(ModeString, RejectsWhatItCannotApply) {
    // Rejected: empty or blank text, a key without a value or a value without a key, unknown keys
    // and separators, trailing characters, and baud, parity, data or stop values outside those
    // accepted. A device prefix before the settings is rejected too.
    for (const char* text :
         {"", "   ", "baud=", "baud=12345", "baud=-9600", "baud=9600x", "parity=M", "parity=NN",
          "data=4", "data=9", "stop=1.5", "stop=0", "speed=9600", "baud 9600", "=8",
          "COM1: baud=1200 parity=N data=8 stop=1"}) {
        EXPECT_FALSE(ParseModeString(text).has_value()) << '"' << text << '"';
    }
}

TEST(LineSettings, FramingFlags) {
    struct Case {
        TSerialLineSettings settings;
        tcflag_t size, parity, stop;
        speed_t speed;
    };
    const Case cases[] = {
        {{19200, spNone, 8, 1}, CS8, 0, 0, B19200},
        {{1200, spEven, 7, 2}, CS7, PARENB, CSTOPB, B1200},
        {{110, spOdd, 5, 1}, CS5, PARENB | PARODD, 0, B110},
        {{115200, spNone, 6, 2}, CS6, 0, CSTOPB, B115200},
    };
    for (const Case& c : cases) {
        termios options{};
        // Starts with flags the function must clear (hardware and software flow control, odd
        // parity, two stop bits, CR mapping, canonical mode, echo), so each case shows they are
        // reset, not merely left unset.
        options.c_cflag = CRTSCTS | PARODD | CSTOPB;
        options.c_iflag = IXON | IXOFF | ICRNL;
        options.c_lflag = ICANON | ECHO;
        ApplyLineSettings(c.settings, options);
        EXPECT_EQ(options.c_cflag & CSIZE, c.size);
        EXPECT_EQ(options.c_cflag & (PARENB | PARODD), c.parity);
        EXPECT_EQ(options.c_cflag & CSTOPB, c.stop);
        EXPECT_EQ(options.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(options.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(options.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(options.c_lflag & (ICANON | ECHO), 0u);
        // VMIN 1 with VTIME 0: a read blocks until at least one byte arrives, with no inter-byte
        // timer.
        EXPECT_EQ(options.c_cc[VMIN], 1);
        EXPECT_EQ(options.c_cc[VTIME], 0);
        EXPECT_EQ(cfgetispeed(&options), c.speed);
        EXPECT_EQ(cfgetospeed(&options), c.speed);
    }
}

TEST(SerialTimeouts, FollowTheTimeout) {
    EXPECT_EQ(SerialTimeoutsFor(100), (TSerialTimeouts{100, 2, 25, 2, 25}));
    // The total constants are the time-out divided by 4 in integer arithmetic: 100 and 101 give
    // 25, 3 gives 0, and -7 gives -1.
    EXPECT_EQ(SerialTimeoutsFor(101).ReadTotalConstant, 25);
    EXPECT_EQ(SerialTimeoutsFor(101).WriteTotalConstant, 25);
    EXPECT_EQ(SerialTimeoutsFor(3).ReadTotalConstant, 0);
    EXPECT_EQ(SerialTimeoutsFor(3).WriteTotalConstant, 0);
    EXPECT_EQ(SerialTimeoutsFor(-7).ReadTotalConstant, -1); // truncated toward zero
}

} // namespace
} // namespace korvinta
