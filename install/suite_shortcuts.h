// The suite's shortcuts on the Desktop and in the Start Menu.
#pragma once

#include <string_view>

namespace zv {

inline constexpr std::string_view QUOR_SHORTCUT_NAME = "Zorvik Quor.lnk";
inline constexpr std::string_view KELVANE_SHORTCUT_NAME = "Zorvik Kelvane.lnk";

// Removes the suite's four shortcut files, then the Start Menu folder if it is empty. Never fails.
void cleanup_shortcuts() noexcept;

}  // namespace zv
