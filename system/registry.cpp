#include "system/registry.h"

#include <algorithm>
#include <cstdio>

#include "system/error.h"
#include "system/utf8.h"

namespace zv {
namespace {

constexpr std::string_view HEADER = "Windows Registry Editor Version 5.00";

// regedit breaks a line of hex bytes once it has reached this many characters.
constexpr std::size_t HEX_LINE_LENGTH = 77;

std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

// Whether a text cannot stand in quotes on one line of the file: a line break would end the
// line, and a NUL is no text character at all.
bool needs_hex_form(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The text in UTF-16LE with its terminating NUL, as REG_SZ data is stored. A byte that is not
// part of valid UTF-8 (a file name may hold one) is kept as the lone surrogate U+DC00 + byte, so
// it comes back unchanged.
std::string utf16le_data(std::string_view text) {
    std::string bytes;
    const auto unit = [&bytes](char32_t u) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>((u >> 8) & 0xFF);
    };
    for_each_code_point(text, [&](char32_t c, std::string_view raw) {
        if (c == invalid_code_point) {
            unit(0xDC00 + static_cast<unsigned char>(raw[0]));
        } else if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    });
    unit(0);
    return bytes;
}

// The reverse of utf16le_data; nothing when the bytes are no UTF-16LE text.
std::optional<std::string> text_from_utf16le(std::string_view bytes) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<char32_t> units;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        units.push_back(static_cast<unsigned char>(bytes[i]) |
                        (char32_t{static_cast<unsigned char>(bytes[i + 1])} << 8));
    }
    if (!units.empty() && units.back() == 0) {
        units.pop_back();  // the terminating NUL
    }
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            append_utf8(text, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (u >= 0xDC80 && u < 0xDD00) {
            text += static_cast<char>(u - 0xDC00);  // a byte kept from a text that was not UTF-8
        } else if (u >= 0xD800 && u < 0xE000) {
            return std::nullopt;
        } else {
            append_utf8(text, u);
        }
    }
    return text;
}

// regedit's form of a REG_SZ value that cannot be quoted: "hex(1):" and the bytes of its
// UTF-16LE data, the lines broken as regedit breaks them. *line_length* is the length of what
// stands before it on the line.
std::string hex_form(std::string_view text, std::size_t line_length) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out = "hex(1):";
    line_length += out.size();
    const std::string bytes = utf16le_data(text);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += DIGITS[byte >> 4];
        out += DIGITS[byte & 0xF];
        if (i + 1 == bytes.size()) {
            break;
        }
        out += ',';
        line_length += 3;
        if (line_length >= HEX_LINE_LENGTH) {
            out += "\\\r\n  ";
            line_length = 2;
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The bytes of a list of hex pairs separated by commas; nothing when it is anything else.
std::optional<std::string> hex_bytes(std::string_view list) {
    std::string bytes;
    for (std::size_t pos = 0; pos < list.size(); pos += 3) {
        const bool last = pos + 2 == list.size();
        if (pos + 2 > list.size() || hex_digit(list[pos]) < 0 || hex_digit(list[pos + 1]) < 0 ||
            (!last && (list[pos + 2] != ',' || pos + 3 == list.size()))) {
            return std::nullopt;
        }
        bytes += static_cast<char>(hex_digit(list[pos]) * 16 + hex_digit(list[pos + 1]));
    }
    return bytes;
}

// The value of "dword:" followed by exactly eight hex digits.
std::optional<std::uint32_t> dword_value(std::string_view digits) {
    if (digits.size() != 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = hex_digit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Reads a quoted text starting at line[pos] == '"'; returns the position after the closing
// quote, or nothing when the quote is not closed.
std::optional<std::size_t> unquote(std::string_view line, std::size_t pos, std::string& out) {
    for (++pos; pos < line.size(); ++pos) {
        if (line[pos] == '\\' && pos + 1 < line.size()) {
            out += line[++pos];
        } else if (line[pos] == '"') {
            return pos + 1;
        } else {
            out += line[pos];
        }
    }
    return std::nullopt;
}

// The lines of a text, numbered from 1, without their line ends.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) {
        if (text_.empty()) {
            return false;
        }
        const std::size_t end = text_.find('\n');
        line = text_.substr(0, end);
        text_ = end == std::string_view::npos ? std::string_view() : text_.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++number_;
        return true;
    }

    std::size_t number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t number_ = 0;
};

}  // namespace

std::string_view root_name(RegistryRoot root) {
    return root == RegistryRoot::current_user ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string format_reg_text(const RegistryKeys& keys) {
    std::string out(HEADER);
    out += "\r\n";
    for (const auto& [key, values] : keys) {
        out += "\r\n[" + key + "]\r\n";
        for (const RegistryValue& value : values) {
            const std::string name = quote(value.name) + "=";
            out += name;
            if (const auto* text = std::get_if<std::string>(&value.data)) {
                out += needs_hex_form(*text) ? hex_form(*text, name.size()) : quote(*text);
            } else {
                char digits[16];
                std::snprintf(digits, sizeof digits, "dword:%08x",
                              static_cast<unsigned>(std::get<std::uint32_t>(value.data)));
                out += digits;
            }
            out += "\r\n";
        }
    }
    return out;
}

RegistryKeys parse_reg_text(std::string_view text, std::string_view origin) {
    RegistryKeys keys;
    std::vector<RegistryValue>* current = nullptr;
    Lines lines(text);
    std::string_view line;
    std::size_t number = 0;
    const auto damaged = [&] {
        constexpr std::size_t SHOWN = 80;
        std::string shown(line.substr(0, SHOWN));
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20) {
                c = '?';
            }
        }
        return InstallerError(std::string(origin) + " is damaged: line " + std::to_string(number) +
                              " is neither a key nor a value (" + shown +
                              (line.size() > SHOWN ? "..." : "") + ").");
    };
    while (lines.next(line)) {
        number = lines.number();
        if (line.empty() || line == HEADER) {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            current = &keys[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        if (current == nullptr || line.front() != '"') {
            throw damaged();
        }
        RegistryValue value;
        const auto name_end = unquote(line, 0, value.name);
        if (!name_end || *name_end >= line.size() || line[*name_end] != '=') {
            throw damaged();
        }
        const std::string_view data = line.substr(*name_end + 1);
        if (!data.empty() && data.front() == '"') {
            std::string quoted;
            if (unquote(data, 0, quoted) != data.size()) {
                throw damaged();
            }
            value.data = std::move(quoted);
        } else if (data.substr(0, 6) == "dword:") {
            const auto number_value = dword_value(data.substr(6));
            if (!number_value) {
                throw damaged();
            }
            value.data = *number_value;
        } else if (data.substr(0, 7) == "hex(1):") {
            // The bytes go on over the following lines while a line ends with "\".
            std::string list(data.substr(7));
            std::string_view more;
            while (!list.empty() && list.back() == '\\' && lines.next(more)) {
                list.pop_back();
                list += more.substr(std::min(more.find_first_not_of(' '), more.size()));
            }
            const auto bytes = hex_bytes(list);
            const auto decoded = bytes ? text_from_utf16le(*bytes) : std::nullopt;
            if (!decoded) {
                throw damaged();
            }
            value.data = *decoded;
        } else {
            throw damaged();
        }
        current->push_back(std::move(value));
    }
    return keys;
}

}  // namespace zv
