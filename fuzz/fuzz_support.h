// What the fuzz targets share: a property check that stops the run like a crash, so that
// libFuzzer keeps the input that broke it, and the splitting of one input into several texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zv::fuzz {

// *text* with every byte outside printable ASCII written as \xNN, and a backslash doubled.
inline std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] inline void property_broken(const char* property, const std::string& detail) {
    std::fprintf(stderr, "\nProperty broken: %s\n%s\n", property, detail.c_str());
    std::abort();
}

// *detail* is only evaluated when the property does not hold.
#define ZV_FUZZ_CHECK(property, detail)                                  \
    do {                                                                 \
        if (!(property)) {                                               \
            ::zv::fuzz::property_broken(#property, std::string(detail)); \
        }                                                                \
    } while (false)

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The pieces of *text* between the *separator* bytes (one piece for a text without one).
inline std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

}  // namespace zv::fuzz
