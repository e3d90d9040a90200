// The product's identity, fixed at build time.
#pragma once

#include <array>
#include <string_view>

namespace zv {

inline constexpr std::string_view PRODUCT_NAME = "Zorvik Velnor";
inline constexpr std::string_view VERSION = "1.0.0";
inline constexpr std::string_view PUBLISHER = "Zorvik";
inline constexpr std::string_view ZIP_NAME = "zorvik_velnor_payload.zip";
inline constexpr std::string_view UNINSTALL_EXE_NAME = "Zorvik Uninstall.exe";
inline constexpr std::string_view UNINSTALL_REG_KEY =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorvik Velnor";
inline constexpr std::string_view OS_REQUIREMENT_TEXT =
    "Zorvik Velnor requires Windows 10 or newer, 64-bit.";

// Resources carried by the installer.
inline constexpr std::string_view LOGO_ICO_NAME = "zorvik_quor_workspace_logo_120.ico";
inline constexpr std::string_view LOGO_PNG_NAME = "zorvik_quor_workspace_logo_120.png";

// The installed layout, relative to the installation folder. Separators are written as "/" and
// turned into the system's own by relative_path().
inline constexpr std::string_view QUOR_EXE = "apps/Zorvik Quor.exe";
inline constexpr std::string_view KELVANE_EXE = "apps/Zorvik Kelvane.exe";
inline constexpr std::string_view APPS_DIR = "apps";
inline constexpr std::string_view RUNTIME_DIR = "apps/runtime";
inline constexpr std::string_view QUOR_ICON = "assets/quor/zorvik_quor_workspace_logo_120.ico";
inline constexpr std::string_view KELVANE_ICON = "assets/payment/zorvik_kelvane_logo.ico";
inline constexpr std::string_view CONFIG_DIR = "config";
inline constexpr std::string_view INSTALL_LOCATION_FILE = "config/install_location.txt";
inline constexpr std::string_view QUOR_SETTINGS_FILE = "config/zorvik_quor_settings.json";
inline constexpr std::string_view KELVANE_PREFS_FILE = "config/zorvik_kelvane_prefs.json";
inline constexpr std::string_view KELVANE_SESSION_FILE = "data/zorvik_kelvane_session.json";
inline constexpr std::string_view KELVANE_SECRET_FILE = "secrets/zorvik_kelvane_session_secret.key";
inline constexpr std::string_view QUOR_TARGETS_PATTERN = "zorvik_quor_targets_*.json";

// The suite's application names, which are also the process names looked for before files are
// replaced or removed.
inline constexpr std::string_view QUOR_NAME = "Zorvik Quor.exe";
inline constexpr std::string_view KELVANE_NAME = "Zorvik Kelvane.exe";
inline constexpr std::string_view VELNOR_NAME = "Zorvik Velnor.exe";
inline constexpr std::array<std::string_view, 3> APPLICATION_NAMES = {QUOR_NAME, KELVANE_NAME,
                                                                      VELNOR_NAME};

}  // namespace zv
