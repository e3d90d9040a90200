// The suite's shortcuts on the Desktop and in the Start Menu.
#pragma once

#include <string_view>

namespace zv {

inline constexpr std::string_view QUOR_SHORTCUT_NAME = "Zorvik Quor.lnk";
inline constexpr std::string_view KELVANE_SHORTCUT_NAME = "Zorvik Kelvane.lnk";
// The prefix of the variables through which PowerShell receives a shortcut's paths
// (ZORVIK_SHORTCUT, ZORVIK_TARGET, ZORVIK_WORKDIR, ZORVIK_ICON).
inline constexpr std::string_view SHORTCUT_VARIABLE_PREFIX = "ZORVIK_";

// Removes the suite's four shortcut files, then the Start Menu folder if it is empty. Never fails.
void cleanup_shortcuts() noexcept;

}  // namespace zv
