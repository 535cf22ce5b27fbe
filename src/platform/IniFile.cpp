#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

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

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// The value of a key line: as on Windows, one pair of quotes around it is taken off.
std::string_view KeyValue(std::string_view line) {
    auto value = Trim(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// A value or name as one line of the file: no character that would end the line or the text.
std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }, ' ');
    return line;
}

// A value as it is written after the equals sign, so that KeyValue gives it back: in quotes when
// reading would otherwise take blanks or quotes off its ends.
std::string Quoted(std::string value) {
    const bool blankEnd = Trim(value).size() != value.size();
    const bool quotedAlready =
        value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
    return blankEnd || quotedAlready ? '"' + value + '"' : value;
}

std::string ShownText(std::string_view value) {
    return IsUtf8(value) ? std::string(value) : DecodeCodePage("WINDOWS-1251", value);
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
    const TSmallFile file = ReadSmallFileState(fileName_, MaxFileSize);
    readState_ = file.State;
    readError_ = file.Error;
    std::string_view text = file.Contents;
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
        byteOrderMark_ = true;
        text.remove_prefix(ByteOrderMark.size());
    }
    const auto firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r') {
        lineBreak_ = "\r\n";
    }
    while (!text.empty()) {
        const auto length = std::min(text.find('\n'), text.size());
        TLine line{std::string(text.substr(0, length)), length < text.size() ? "\n" : ""};
        text.remove_prefix(std::min(length + 1, text.size()));
        if (!line.Text.empty() && line.Text.back() == '\r') {
            line.Text.pop_back();
            line.End.insert(0, "\r");
        }
        lines_.push_back(std::move(line));
    }
}

TIniFile::TKeyPlace TIniFile::Find(std::string_view section, std::string_view ident) const {
    TKeyPlace place;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = SectionName(lines_[i].Text)) {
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
        if (!Trim(lines_[i].Text).empty()) {
            place.End = i + 1;
        }
        const auto key = KeyName(lines_[i].Text);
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
    return std::string(KeyValue(lines_[place.Key].Text));
}

std::optional<std::string> TIniFile::Text(std::string_view section, std::string_view ident) const {
    const auto value = Value(section, ident);
    if (!value) {
        return std::nullopt;
    }
    return ShownText(*value);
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

std::optional<std::vector<std::pair<std::string, std::string>>>
TIniFile::SectionValues(std::string_view section) const {
    std::optional<std::vector<std::pair<std::string, std::string>>> values;
    for (const TLine& line : lines_) {
        if (const auto name = SectionName(line.Text)) {
            if (values) {
                break; // the first section of that name is the one
            }
            if (SameName(*name, section)) {
                values.emplace();
            }
        } else if (const auto key = KeyName(line.Text); values && key) {
            values->emplace_back(std::string(*key), std::string(KeyValue(line.Text)));
        }
    }
    return values;
}

std::vector<std::size_t> TIniFile::StrayLines() const {
    std::vector<std::size_t> stray;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view text = Trim(lines_[i].Text);
        if (!text.empty() && text.front() != ';' && text.front() != '#' && !SectionName(text) &&
            !KeyName(text)) {
            stray.push_back(i + 1);
        }
    }
    return stray;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
    const std::string line = OneLine(value);
    const auto place = Find(section, ident);
    if (place.Key != TKeyPlace::None) {
        std::string& text = lines_[place.Key].Text;
        if (KeyValue(text) != line) {
            text = std::string(*KeyName(text)) + "=" + Quoted(line); // the key keeps its spelling
        }
        return;
    }
    std::string keyLine = OneLine(ident) + "=" + Quoted(line);
    if (place.Section != TKeyPlace::None) {
        Insert(place.End, std::move(keyLine));
        return;
    }
    if (!lines_.empty() && !Trim(lines_.back().Text).empty()) {
        Insert(lines_.size(), {});
    }
    Insert(lines_.size(), "[" + OneLine(section) + "]");
    Insert(lines_.size(), std::move(keyLine));
}

void TIniFile::WriteText(std::string_view section, std::string_view ident, std::string_view text) {
    // Compared as it would be written: a value holding a NUL or a line break is rewritten with
    // spaces as every written value is, not left alone because it shows the same.
    if (Text(section, ident) != OneLine(text)) {
        WriteString(section, ident, text);
    }
}

void TIniFile::Insert(std::size_t index, std::string text) {
    // The line before may be the last of the file, without a line end of its own.
    if (index > 0) {
        std::string& end = lines_[index - 1].End;
        end = end.empty() ? lineBreak_ : end == "\r" ? "\r\n" : end;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                  TLine{std::move(text), lineBreak_});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int64_t value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

std::string TIniFile::Contents() const {
    std::string text = byteOrderMark_ ? std::string(ByteOrderMark) : std::string();
    for (const auto& line : lines_) {
        text += line.Text;
        text += line.End;
    }
    return text;
}

void TIniFile::UpdateFile() const {
    TAtomicFile::Save(fileName_, Contents());
}

} // namespace korvinta
