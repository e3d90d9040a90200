#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cwctype>

#include "system/text.h"
#include "system/utf8.h"

namespace zv {
namespace {

locale_t unicode_locale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l != nullptr ? l : newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return locale;
}

}  // namespace

std::string to_lower(std::string_view text) {
    std::string out(text);
    // Most names are ASCII: lowered in place, byte for byte.
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        for (char& c : out) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;  // as towlower
        }
        return out;
    }
    out.clear();
    for_each_code_point(text, [&out](char32_t c, std::string_view raw) {
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);  // as towlower
        } else if (c == invalid_code_point) {
            out += raw;
        } else {
            append_utf8(
                out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode_locale())));
        }
    });
    return out;
}

}  // namespace zv
