/*
 * Holds the property behind the settings-file fuzz target. The input is split into a key choice, a
 * write mode, a value and the file's bytes. The file is loaded, every table key is recorded, one
 * value is written, and after saving a fresh TIniFile rereads the file. A non-empty result names
 * the first broken promise: the written key not giving back its one-line form, or another key
 * changing. OneLine and Shown give the forms the reread must match, and Printable escapes values
 * for the report.
 */
#include "platform/IniFileFuzz.h"

#include "platform/CodePage.h"
#include "platform/FileText.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace korvinta {
namespace {

// A section and key pair; the low three bits of the first control byte pick one of the table's
// eight.
struct TKey {
    std::string_view Section;
    std::string_view Ident;
};

// The program's own keys, and short ones a fuzzer finds quickly.
constexpr std::array<TKey, 8> Keys{{{"Connection", "COMPortName"},
                                    {"Connection", "BaudRate"},
                                    {"Sound", "SoundMode"},
                                    {"Sound", "AlarmMode"},
                                    {"A", "a"},
                                    {"A", "b"},
                                    {"b", "A"},
                                    {"", "a"}}};

// What a value becomes on its way into the file: it never ends a line.
std::string OneLine(std::string_view value) {
    // Newline, carriage return and NUL become spaces, so "19200\n[Sound]" reads back as "19200
    // [Sound]".
    std::string line(value);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }, ' ');
    return line;
}

std::string Shown(const std::string& value) {
    // Valid UTF-8 stays as it is; other bytes are decoded as Windows-1251, the form the property
    // expects Text to give back.
    return IsUtf8(value) ? value : DecodeCodePage("WINDOWS-1251", value);
}

std::string Printable(const std::optional<std::string>& value) {
    if (!value) {
        return "(none)";
    }
    std::string text = "\"";
    for (const char c : *value) {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII other than the backslash passes through; every other byte becomes \xHH,
        // so a newline prints as \x0a and the backslash as \x5c.
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            text += c;
        } else {
            static constexpr char Hex[] = "0123456789abcdef";
            text += "\\x";
            text += Hex[byte >> 4];
            text += Hex[byte & 0x0F];
        }
    }
    return text + "\"";
}

std::string Name(const TKey& key) {
    return "[" + std::string(key.Section) + "] " + std::string(key.Ident);
}

} // namespace

std::string RunIniFileProperty(const std::uint8_t* data, std::size_t size,
                               const std::filesystem::path& fileName) {
    // With fewer than two bytes there are no control bytes, so nothing is checked and the run
    // passes.
    if (size < 2) {
        return {};
    }
    // Example: a first byte of 0x0B has low bits 3, picking Sound/AlarmMode, and bit 3 set, so it
    // is written with WriteText.
    const TKey& written = Keys[data[0] & 0x07];
    const bool asText = (data[0] & 0x08) != 0;
    // The length byte is clamped to what remains: with size 6 and data[1] of 10, the value takes
    // all 4 bytes and the file is empty.
    const std::size_t length = std::min<std::size_t>(data[1], size - 2);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string value(bytes.substr(0, length));
    WriteFileText(fileName, std::string(bytes.substr(length)));

    TIniFile file(fileName);
    // Every key's value before the write, nullopt when absent, to compare with the reread.
    std::array<std::optional<std::string>, Keys.size()> before;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        before[i] = file.Value(Keys[i].Section, Keys[i].Ident);
    }
    if (asText) {
        file.WriteText(written.Section, written.Ident, value);
    } else {
        file.WriteString(written.Section, written.Ident, value);
    }
    file.UpdateFile();

    // A second object reads the saved file, so the checks see what reached disk rather than the
    // first object's state.
    const TIniFile again(fileName);
    if (asText) {
        const auto text = again.Text(written.Section, written.Ident);
        if (text != Shown(OneLine(value))) {
            return Name(written) + " shows " + Printable(text) + " after the text " +
                   Printable(value) + " was written";
        }
    } else {
        const auto readBack = again.Value(written.Section, written.Ident);
        if (readBack != OneLine(value)) {
            return Name(written) + " reads " + Printable(readBack) + " after " + Printable(value) +
                   " was written";
        }
    }
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        const TKey& key = Keys[i];
        // The written entry is skipped by address; its value was checked above.
        if (&key == &written) {
            continue;
        }
        const auto after = again.Value(key.Section, key.Ident);
        if (after != before[i]) {
            return Name(key) + " was " + Printable(before[i]) + ", is " + Printable(after) +
                   " after " + Name(written) + " was written";
        }
    }
    return {};
}

} // namespace korvinta
