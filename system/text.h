// Text helpers: UTF-8 inside the program.
#pragma once

#include <string>
#include <string_view>

namespace zv {

// Lower-cases UTF-8 text by Unicode rules, character by character (not byte by byte). Invalid
// byte sequences are kept unchanged.
std::string to_lower(std::string_view text);

// Whether two texts are equal without regard to case, by the same rules.
inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return to_lower(a) == to_lower(b);
}

}  // namespace zv
