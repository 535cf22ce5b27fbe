/*
 * Tests the simulator's parts around its Modbus slave: the text command interpreter and the
 * switches it sets, and the splitting of command lines from arbitrary reads. It also covers number
 * parsing, the timing arithmetic for replies and the command-line options. The table-driven suites
 * pair each input with the exact expected result, so any change to a reply text breaks them. Each
 * test builds its own slave and LineSwitches, so no state passes between cases.
 */
#include "modbus/Crc16.h"
#include "sim/CommandInterpreter.h"
#include "sim/LineReader.h"
#include "sim/ModbusSlave.h"
#include "sim/NumberText.h"
#include "sim/ReplyTiming.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

// One command line and the exact reply the interpreter must give: "ok", or "error" followed by the
// reason.
struct CommandCase {
    std::string line;
    std::string answer;
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

// Spaces and tabs around and between words are ignored, as the second case shows. The argument
// count is checked, so both too few and too many give the usage text.
TEST_P(Commands, AreAnsweredOkOrWithAReason) {
    ModbusSlave slave(1, 3);
    LineSwitches switches;
    CommandInterpreter interpreter(slave, switches);
    EXPECT_EQ(interpreter.Execute(GetParam().line), GetParam().answer);
}

// silent and garble take exactly on or off. For exception, codes 0 and 256 are refused while 2 is
// accepted, and a bad register is reported before the code is checked.
INSTANTIATE_TEST_SUITE_P(
    Table, Commands,
    ::testing::Values(CommandCase{"set 10 30", "ok"}, CommandCase{"  set\t10   30 ", "ok"},
                      CommandCase{"set 9 1", "error register not mapped"},
                      CommandCase{"set 10 x", "error bad value"},
                      CommandCase{"set 10", "error usage: set REGISTER VALUE"},
                      CommandCase{"set 10 30 40", "error usage: set REGISTER VALUE"},
                      CommandCase{"silent on", "ok"}, CommandCase{"silent off", "ok"},
                      CommandCase{"silent", "error expected on or off"},
                      CommandCase{"garble yes", "error expected on or off"},
                      CommandCase{"exception 40 2", "ok"}, CommandCase{"exception off", "ok"},
                      CommandCase{"exception 40",
                                  "error usage: exception REGISTER CODE | exception off"},
                      CommandCase{"exception x 2", "error bad register"},
                      CommandCase{"exception 40 0", "error bad exception code"},
                      CommandCase{"exception 40 256", "error bad exception code"},
                      CommandCase{"quit now", "error quit takes no arguments"},
                      CommandCase{"", "error empty command"},
                      CommandCase{"   ", "error empty command"},
                      CommandCase{"reboot", "error unknown command reboot"}));

TEST(CommandInterpreter, SwitchesAndSettingsReachTheirTargets) {
    ModbusSlave slave(1, 3);
    LineSwitches switches;
    CommandInterpreter interpreter(slave, switches);
    // set stores straight into the model, so register 10 reads 33 at once. silent, garble and quit
    // only flip their fields in LineSwitches.
    interpreter.Execute("set 10 33");
    EXPECT_EQ(slave.Model().Register(10), 33);
    interpreter.Execute("silent on");
    interpreter.Execute("garble on");
    EXPECT_TRUE(switches.silent);
    EXPECT_TRUE(switches.garble);
    EXPECT_FALSE(switches.quit);
    interpreter.Execute("garble off");
    EXPECT_FALSE(switches.garble);
    interpreter.Execute("quit");
    EXPECT_TRUE(switches.quit);
}

// Reads of 40 alone and of a run covering it get the exception; others and, after "exception off",
// all are answered.
TEST(CommandInterpreter, AForcedExceptionAnswersReadsOfItsRegisterUntilOff) {
    ModbusSlave slave(1, 3);
    LineSwitches switches;
    CommandInterpreter interpreter(slave, switches);
    // Builds a request for function 3 at the given start and count, appends its CRC and returns
    // the slave's raw reply.
    const auto read = [&slave](std::uint16_t start, std::uint16_t count) {
        SimBytes request{1,
                         3,
                         static_cast<std::uint8_t>(start >> 8),
                         static_cast<std::uint8_t>(start),
                         0,
                         static_cast<std::uint8_t>(count),
                         0,
                         0};
        AppendCrc16(request);
        return slave.Answer(request);
    };
    ASSERT_EQ(interpreter.Execute("exception 40 2"), "ok");
    const SimBytes refused = read(40, 1);
    // An exception reply is the address, the function with its high bit set (3 | 0x80 = 0x83), the
    // exception code and two CRC bytes: five in all.
    ASSERT_EQ(refused.size(), 5u);
    EXPECT_EQ(refused[1], 0x83);
    EXPECT_EQ(refused[2], 2);
    // The run 39–40 includes the forced register, so it is refused too, while register 8 alone is
    // answered normally with function 3.
    EXPECT_EQ(read(39, 2)[1], 0x83);
    EXPECT_EQ(read(8, 1)[1], 3);
    ASSERT_EQ(interpreter.Execute("exception off"), "ok");
    // "exception off" clears the forced exception, so the same read of 40 is answered again.
    EXPECT_EQ(read(40, 1)[1], 3);
}

TEST(LineReader, SplitsLinesAcrossReads) {
    LineReader reader;
    // "set 1" has no newline, so nothing comes out yet; the 14 bytes of the next read complete it.
    EXPECT_TRUE(reader.Feed("set 1", 5).empty());
    // The CR before the LF is dropped from the text, and "sil" stays held until the next read ends
    // it.
    const auto lines = reader.Feed("0 30\r\nquit\nsil", 14);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "set 10 30");
    EXPECT_EQ(lines[1].text, "quit");
    const auto last = reader.Feed("ent on\n", 7);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].text, "silent on");
    EXPECT_FALSE(last[0].overlong);
}

TEST(LineReader, AnOverlongLineIsReportedOnceAndForgotten) {
    LineReader reader;
    // Ten bytes past MaxLine with no newline yield nothing. The next newline reports one line
    // flagged overlong with its text dropped, and the line after it is read normally.
    const std::string huge(LineReader::MaxLine + 10, 'x');
    EXPECT_TRUE(reader.Feed(huge.data(), huge.size()).empty());
    const auto lines = reader.Feed("\nquit\n", 6);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].overlong);
    EXPECT_TRUE(lines[0].text.empty());
    EXPECT_EQ(lines[1].text, "quit");
    EXPECT_FALSE(lines[1].overlong);
}

struct IntegerCase {
    std::string text;
    std::optional<std::int64_t> value;
};

class Integers : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(Integers, AreDecimalOrHexadecimalWithinTheirRange) {
    // Both bounds are inclusive: 65535 and -100 parse, while 65536 and -101 give nothing.
    EXPECT_EQ(ParseInteger(GetParam().text, -100, 0xFFFF), GetParam().value) << GetParam().text;
}

// Hex needs digits after the prefix and takes either case of x and of its digits. A leading plus,
// trailing letters, empty text and a value too big for 64 bits are all refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Integers,
    ::testing::Values(IntegerCase{"0", 0}, IntegerCase{"65535", 65535}, IntegerCase{"0x1000", 4096},
                      IntegerCase{"0XfF", 255}, IntegerCase{"-100", -100},
                      IntegerCase{"65536", std::nullopt}, IntegerCase{"-101", std::nullopt},
                      IntegerCase{"0x", std::nullopt}, IntegerCase{"", std::nullopt},
                      IntegerCase{"-", std::nullopt}, IntegerCase{"12a", std::nullopt},
                      IntegerCase{"+5", std::nullopt},
                      IntegerCase{"99999999999999999999", std::nullopt}));

TEST(ReplyTiming, AddsBothFramesOnTheLineAndTheTurnaround) {
    // 8 + 7 bytes of 10 bits at 9600 baud: 15.625 ms.
    EXPECT_EQ(ReplyLatency(8, 7, 9600, 0ms), 15625us);
    // The turnaround is added after both frames: 15.625 ms + 20 ms = 35.625 ms.
    EXPECT_EQ(ReplyLatency(8, 7, 9600, 20ms), 35625us);
    // Baud 0 drops the line time and leaves only the turnaround; zero for both gives zero.
    EXPECT_EQ(ReplyLatency(8, 7, 0, 20ms), 20ms);
    EXPECT_EQ(ReplyLatency(8, 7, 0, 0ms), 0us);
    // 10 bits at 3 baud take 3333333.3 µs, rounded up to 3333334.
    EXPECT_EQ(ReplyLatency(1, 0, 3, 0ms), 3333334us) << "rounded up";
}

TEST(ReplyTiming, PacedRepliesFollowTheRequestAndTheGapOfThreeAndAHalfCharacters) {
    // One character is 10 bits: 10/9600 s is 1041.67 µs, rounded up to 1042, and at 1000 baud
    // exactly 10 ms.
    EXPECT_EQ(CharacterTime(9600), 1042us) << "rounded up";
    EXPECT_EQ(CharacterTime(1000), 10ms);
    // 8 characters and the gap of 3.5 at 1000 baud: 115 ms.
    EXPECT_EQ(PacedReplyStart(8, 1000, 0ms), 115ms);
    // The turnaround adds after that start: 115 + 20 = 135 ms.
    EXPECT_EQ(PacedReplyStart(8, 1000, 20ms), 135ms);
}

// One --listen command line and the host, port and framing it must produce.
struct ListenCase {
    std::vector<std::string> arguments;
    std::string host;
    unsigned port;
    SimOptions::Framing framing;
};

class ListenOptions : public ::testing::TestWithParam<ListenCase> {};

// Both "--opt value" and "--opt=value" are accepted. The brackets around an IPv6 host are removed,
// and port 0 is accepted.
TEST_P(ListenOptions, NameTheAddressAndTheFraming) {
    const SimOptions options = SimOptions::Parse(GetParam().arguments);
    ASSERT_TRUE(options.listen);
    EXPECT_EQ(options.listen->host, GetParam().host);
    EXPECT_EQ(options.listen->port, GetParam().port);
    EXPECT_EQ(options.framing, GetParam().framing);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListenOptions,
    ::testing::Values(
        // Loopback unless a host is given: never all interfaces by default.
        ListenCase{{"--listen", "1502"}, "127.0.0.1", 1502, SimOptions::sfTcp},
        ListenCase{{"--listen=0.0.0.0:502", "--framing", "rtu"}, "0.0.0.0", 502, SimOptions::sfRtu},
        ListenCase{{"--listen", "[::1]:0", "--framing=tcp"}, "::1", 0, SimOptions::sfTcp},
        ListenCase{{"--listen", "localhost:65535"}, "localhost", 65535, SimOptions::sfTcp}));

// --line-timing alone implies 9600 baud, and a --baud after it overrides that. Without the flag,
// neither line timing nor listening is on.
TEST(SimOptions, LineTimingRunsAt9600UnlessABaudRateIsGiven) {
    EXPECT_EQ(SimOptions::Parse({"--line-timing"}).baud, 9600u);
    EXPECT_TRUE(SimOptions::Parse({"--line-timing"}).lineTiming);
    EXPECT_EQ(SimOptions::Parse({"--line-timing", "--baud", "1200"}).baud, 1200u);
    EXPECT_FALSE(SimOptions::Parse({}).lineTiming);
    EXPECT_FALSE(SimOptions::Parse({}).listen);
}

TEST(SimOptions, Defaults) {
    // Baud 0 here means no line speed is set, which is why --strict-baud without a nonzero --baud
    // is refused below.
    const SimOptions options = SimOptions::Parse({});
    EXPECT_TRUE(options.link.empty());
    EXPECT_EQ(options.mode, SimOptions::smRtu);
    EXPECT_EQ(options.address, 1);
    EXPECT_EQ(options.conditioners, 3);
    EXPECT_EQ(options.speed, 1.0);
    EXPECT_EQ(options.replyDelay, 0ms);
    EXPECT_EQ(options.baud, 0u);
    EXPECT_FALSE(options.strictBaud);
    EXPECT_TRUE(options.settings.empty());
    EXPECT_FALSE(options.verbose);
    EXPECT_FALSE(options.help);
}

// Each option is given once in one of its two spellings. --set may repeat, each time adding one
// pair split at its first "=", so "0x1000=-1" keeps "-1" as unparsed text.
TEST(SimOptions, EveryOptionInBothSpellings) {
    const SimOptions options = SimOptions::Parse(
        {"--link", "/tmp/x", "--mode=ascii", "--address", "12", "--conditioners=9", "--speed",
         "60.5", "--reply-delay", "15", "--baud=9600", "--strict-baud", "--set", "10=30",
         "--set=0x1000=-1", "--verbose"});
    EXPECT_EQ(options.link, "/tmp/x");
    EXPECT_EQ(options.mode, SimOptions::smAscii);
    EXPECT_EQ(options.address, 12);
    EXPECT_EQ(options.conditioners, 9);
    EXPECT_EQ(options.speed, 60.5);
    EXPECT_EQ(options.replyDelay, 15ms);
    EXPECT_EQ(options.baud, 9600u);
    EXPECT_TRUE(options.strictBaud);
    const std::vector<std::pair<std::string, std::string>> settings{{"10", "30"}, {"0x1000", "-1"}};
    EXPECT_EQ(options.settings, settings);
    EXPECT_TRUE(options.verbose);
}

class BadOptions : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadOptions, AreRefusedWithAMessage) {
    // Only the exception type is checked, not its message.
    EXPECT_THROW(SimOptions::Parse(GetParam()), std::invalid_argument);
}

// Refused are unknown options, stray words, missing or empty values, and numbers out of range or
// with trailing text. So are flags given a value, and listen addresses without a port or with an
// unbracketed IPv6 host. --listen cannot be combined with a link, ASCII mode, strict baud or ASCII
// framing, and --framing needs --listen. Address 99 is refused in ASCII mode although 12 is
// accepted there.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    ::testing::Values(
        std::vector<std::string>{"--bogus"}, std::vector<std::string>{"extra"},
        std::vector<std::string>{"--link"}, std::vector<std::string>{"--link="},
        std::vector<std::string>{"--mode", "tcp"}, std::vector<std::string>{"--address", "0"},
        std::vector<std::string>{"--address", "248"},
        std::vector<std::string>{"--mode", "ascii", "--address", "99"},
        std::vector<std::string>{"--conditioners", "10"}, std::vector<std::string>{"--speed", "-1"},
        std::vector<std::string>{"--speed", "100001"}, std::vector<std::string>{"--speed", "fast"},
        std::vector<std::string>{"--reply-delay", "-5"},
        std::vector<std::string>{"--baud", "9600x"}, std::vector<std::string>{"--set", "10"},
        std::vector<std::string>{"--set", "=5"}, std::vector<std::string>{"--set", "10="},
        std::vector<std::string>{"--verbose=yes"},
        // Without a speed there is nothing to be strict about.
        std::vector<std::string>{"--strict-baud"},
        std::vector<std::string>{"--strict-baud", "--baud", "0"},
        std::vector<std::string>{"--baud", "9600", "--strict-baud=yes"},
        std::vector<std::string>{"--listen", "65536"}, std::vector<std::string>{"--listen", ""},
        std::vector<std::string>{"--listen", "host:"}, std::vector<std::string>{"--listen", ":502"},
        std::vector<std::string>{"--listen", "::1:502"},
        std::vector<std::string>{"--listen", "[::1]502"},
        std::vector<std::string>{"--listen", "[]:502"},
        std::vector<std::string>{"--listen", "502", "--link", "/tmp/x"},
        std::vector<std::string>{"--listen", "502", "--mode", "ascii"},
        std::vector<std::string>{"--listen", "502", "--baud", "9600", "--strict-baud"},
        std::vector<std::string>{"--listen", "502", "--framing", "ascii"},
        std::vector<std::string>{"--framing", "rtu"}, std::vector<std::string>{"--line-timing=1"}));

} // namespace
} // namespace korvinta
