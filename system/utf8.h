// A minimal UTF-8 walker for the few places that work on characters rather than bytes.
#pragma once

#include <string>
#include <string_view>

namespace zv {

inline constexpr char32_t invalid_code_point = 0xFFFFFFFF;

// Calls fn(code_point, raw_bytes) for each character of *text*; a byte that does not start a
// valid sequence (an overlong form, a surrogate or a value beyond U+10FFFF is none) is passed
// alone with invalid_code_point.
template <typename Fn>
void for_each_code_point(std::string_view text, Fn&& fn) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Only the shortest form of a character is UTF-8, and surrogates and values beyond
        // U+10FFFF are no characters: read as characters, such bytes would not come back as they
        // were once the text is written again in any encoding.
        constexpr char32_t SHORTEST[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && c >= SHORTEST[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!valid) {
            fn(invalid_code_point, text.substr(i, 1));
            ++i;
            continue;
        }
        fn(c, text.substr(i, length));
        i += length;
    }
}

inline void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace zv
