#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileContents.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace korvinta {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

// The name of a section line ("[name]"), or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    const auto end = line.find(']');
    if (line.empty() || line.front() != '[' || end == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(line.substr(1, end - 1));
}

// The key of a key line ("key=value"); comments (";", "#") and other lines have none.
std::optional<std::string_view> KeyName(std::string_view line) {
    line = Trim(line);
    const auto equals = line.find('=');
    if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[' ||
        equals == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(line.substr(0, equals));
}

std::string_view KeyValue(std::string_view line) {
    return Trim(line.substr(line.find('=') + 1));
}

// Whether text is well-formed UTF-8 without NUL characters (shortest forms, no surrogates,
// nothing above U+10FFFF).
bool IsText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0) {
            return false;
        }
        if (byte < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((byte & 0xE0) == 0xC0) {
            length = 2, code = byte & 0x1F, least = 0x80;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3, code = byte & 0x0F, least = 0x800;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4, code = byte & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// A value or name as one line of the file: no character that would end the line or the text.
std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }, ' ');
    return line;
}

} // namespace

// Where a key is, or where it goes.
struct TIniFile::TKeyPlace {
    static constexpr std::size_t None = std::size_t(-1);
    std::size_t Section = None; // the line of the section, None when it is missing
    std::size_t Key = None;     // the line of the key, None when it is missing
    std::size_t End = None;     // the line after the section's last non-blank line
};

TIniFile::TIniFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {
    const auto contents = ReadSmallFile(fileName_, MaxFileSize);
    if (!contents || !IsText(*contents)) {
        return;
    }
    std::string_view text = *contents;
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
        byteOrderMark_ = true;
        text.remove_prefix(ByteOrderMark.size());
    }
    const auto firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r') {
        lineBreak_ = "\r\n";
    }
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines_.emplace_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

TIniFile::TKeyPlace TIniFile::Find(std::string_view section, std::string_view ident) const {
    TKeyPlace place;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = SectionName(lines_[i])) {
            if (place.Section != TKeyPlace::None) {
                break; // the first section of that name is the one
            }
            if (SameName(*name, section)) {
                place.Section = i;
                place.End = i + 1;
            }
            continue;
        }
        if (place.Section == TKeyPlace::None) {
            continue;
        }
        if (!Trim(lines_[i]).empty()) {
            place.End = i + 1;
        }
        const auto key = KeyName(lines_[i]);
        if (place.Key == TKeyPlace::None && key && SameName(*key, ident)) {
            place.Key = i;
        }
    }
    return place;
}

std::optional<std::string> TIniFile::Value(std::string_view section, std::string_view ident) const {
    const auto place = Find(section, ident);
    if (place.Key == TKeyPlace::None) {
        return std::nullopt;
    }
    return std::string(KeyValue(lines_[place.Key]));
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view defaultValue) const {
    auto value = Value(section, ident);
    return value ? std::move(*value) : std::string(defaultValue);
}

std::optional<std::int64_t> TIniFile::IntegerValue(std::string_view section,
                                                   std::string_view ident) const {
    const auto value = Value(section, ident);
    if (!value) {
        return std::nullopt;
    }
    std::string_view digits = *value;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') {
        digits.remove_prefix(1); // from_chars knows only the minus sign
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

std::int64_t TIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                   std::int64_t defaultValue) const {
    return IntegerValue(section, ident).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const {
    const auto value = Value(section, ident);
    if (!value || value->empty()) {
        return defaultValue;
    }
    return value->front() == '1';
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
    const auto place = Find(section, ident);
    if (place.Key != TKeyPlace::None) {
        std::string& line = lines_[place.Key];
        line = std::string(*KeyName(line)) + "=" + OneLine(value); // the key keeps its spelling
        return;
    }
    std::string line = OneLine(ident) + "=" + OneLine(value);
    if (place.Section != TKeyPlace::None) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(place.End), std::move(line));
        return;
    }
    if (!lines_.empty() && !Trim(lines_.back()).empty()) {
        lines_.emplace_back();
    }
    lines_.push_back("[" + OneLine(section) + "]");
    lines_.push_back(std::move(line));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int64_t value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

std::string TIniFile::Text() const {
    std::string text = byteOrderMark_ ? std::string(ByteOrderMark) : std::string();
    for (const auto& line : lines_) {
        text += line;
        text += lineBreak_;
    }
    return text;
}

void TIniFile::UpdateFile() const {
    TAtomicFile::Save(fileName_, Text());
}

} // namespace korvinta
