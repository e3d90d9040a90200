// The installer window's palette and fonts.
#pragma once

#include <string>
#include <string_view>

namespace zv {

inline constexpr std::string_view ZORVIK_BG = "#f4f8fb";
inline constexpr std::string_view ZORVIK_PANEL = "#ffffff";
inline constexpr std::string_view ZORVIK_LINE = "#c9d8e6";
inline constexpr std::string_view ZORVIK_TEXT = "#07111e";
inline constexpr std::string_view ZORVIK_MUTED = "#465b72";
inline constexpr std::string_view ZORVIK_SLATE = "#55687d";
inline constexpr std::string_view ZORVIK_CYAN = "#23e3ee";
inline constexpr std::string_view ZORVIK_CYAN_DARK = "#16a6b1";
inline constexpr std::string_view ZORVIK_SOFT_CYAN = "#e7fbfd";
inline constexpr std::string_view ZORVIK_ENTRY = "#ffffff";

inline constexpr std::string_view BADGE_FILL = "#eef3f7";
inline constexpr std::string_view BROWSE_BG = "#e6edf4";
inline constexpr std::string_view BROWSE_PRESSED_BG = "#d8e3ed";
inline constexpr std::string_view CANCEL_BG = "#e2eaf2";
inline constexpr std::string_view PRIMARY_TEXT = "white";
inline constexpr std::string_view PROGRESS_TROUGH = "#dfeaf3";
inline constexpr std::string_view IDLE_DIVIDER = "#d9e4ee";
inline constexpr std::string_view VERSION_TEXT = "#7d8c9c";

inline constexpr std::string_view ZORVIK_TITLE_FONT = "Space Grotesk";
inline constexpr std::string_view ZORVIK_BODY_FONT = "Inter";
inline constexpr std::string_view ZORVIK_TECH_FONT = "Inter";

// A Tk font description: the family (as one list element), the size in points, and "bold".
inline std::string font_spec(std::string_view family, int points, bool bold = false) {
    return "{" + std::string(family) + "} " + std::to_string(points) + (bold ? " bold" : "");
}

}  // namespace zv
