#include "system/registry.h"

#include <cstdio>

#include "system/error.h"

namespace zv {
namespace {

constexpr std::string_view HEADER = "Windows Registry Editor Version 5.00";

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

// Reads a quoted text starting at line[pos] == '"'; returns the position after the closing quote.
std::size_t unquote(std::string_view line, std::size_t pos, std::string& out) {
    for (++pos; pos < line.size(); ++pos) {
        if (line[pos] == '\\' && pos + 1 < line.size()) {
            out += line[++pos];
        } else if (line[pos] == '"') {
            return pos + 1;
        } else {
            out += line[pos];
        }
    }
    throw InstallerError("The registry text is damaged: " + std::string(line));
}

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
            out += quote(value.name) + "=";
            if (const auto* text = std::get_if<std::string>(&value.data)) {
                out += quote(*text);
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

RegistryKeys parse_reg_text(std::string_view text) {
    RegistryKeys keys;
    std::vector<RegistryValue>* current = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line == HEADER) {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            current = &keys[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        if (current == nullptr || line.front() != '"') {
            throw InstallerError("The registry text is damaged: " + std::string(line));
        }
        RegistryValue value;
        std::size_t pos = unquote(line, 0, value.name);
        if (pos >= line.size() || line[pos] != '=') {
            throw InstallerError("The registry text is damaged: " + std::string(line));
        }
        ++pos;
        if (pos < line.size() && line[pos] == '"') {
            std::string data;
            unquote(line, pos, data);
            value.data = std::move(data);
        } else if (line.substr(pos, 6) == "dword:") {
            value.data = static_cast<std::uint32_t>(
                std::stoul(std::string(line.substr(pos + 6)), nullptr, 16));
        } else {
            throw InstallerError("The registry text is damaged: " + std::string(line));
        }
        current->push_back(std::move(value));
    }
    return keys;
}

}  // namespace zv
