#include "system/shortcuts.h"

#include <gtest/gtest.h>

#include "install/locations.h"
#include "install/suite_shortcuts.h"
#include "support/sandbox.h"

namespace zv {
namespace {

using namespace test;

TEST(ShortcutCommand, CarriesPathsOnlyInTheEnvironment) {
    const std::string odd = "C:\\Users\\O'Brien; $env:x\\Zorvik Velnor";
    const ShortcutCommand command = shortcut_command(SHORTCUT_VARIABLE_PREFIX, odd + "\\s.lnk",
                                                     odd + "\\t.exe", odd, odd + "\\i.ico");
    const std::vector<std::string> expected_arguments = {
        "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
        "$s=(New-Object -COM WScript.Shell).CreateShortcut($env:ZORVIK_SHORTCUT);"
        "$s.TargetPath=$env:ZORVIK_TARGET;$s.WorkingDirectory=$env:ZORVIK_WORKDIR;"
        "$s.IconLocation=$env:ZORVIK_ICON;$s.Save()"};
    EXPECT_EQ(command.arguments, expected_arguments);
    const std::vector<std::pair<std::string, std::string>> expected_environment = {
        {"ZORVIK_SHORTCUT", odd + "\\s.lnk"},
        {"ZORVIK_TARGET", odd + "\\t.exe"},
        {"ZORVIK_WORKDIR", odd},
        {"ZORVIK_ICON", odd + "\\i.ico"}};
    EXPECT_EQ(command.environment, expected_environment);
}

TEST(CreateShortcut, CreatesTheFolderAndKeepsOtherProperties) {
    Sandbox sandbox;
    const std::string shortcut = sandbox.path("new/folder/Zorvik Quor.lnk");
    create_shortcut(SHORTCUT_VARIABLE_PREFIX, shortcut, "/opt/it's $x; here/a.exe", "/opt/w",
                    "/opt/i.ico");
    EXPECT_EQ(read_file(shortcut),
              "[Shortcut]\nTargetPath=/opt/it's $x; here/a.exe\nWorkingDirectory=/opt/w\n"
              "IconLocation=/opt/i.ico");
    write_file(shortcut, read_file(shortcut) + "\nHotkey=Ctrl+Alt+Q");
    create_shortcut(SHORTCUT_VARIABLE_PREFIX, shortcut, "/b.exe", "/w2", "/i2.ico");
    EXPECT_EQ(read_file(shortcut),
              "[Shortcut]\nTargetPath=/b.exe\nWorkingDirectory=/w2\nIconLocation=/i2.ico\n"
              "Hotkey=Ctrl+Alt+Q");
}

TEST(CleanupShortcuts, RemovesTheSetAndAnEmptyStartMenuFolder) {
    Sandbox sandbox;
    for (const std::string& folder : {desktop_dir(), start_menu_dir()}) {
        create_shortcut(SHORTCUT_VARIABLE_PREFIX, folder + "/Zorvik Quor.lnk", "/a", "/w", "/i");
        create_shortcut(SHORTCUT_VARIABLE_PREFIX, folder + "/Zorvik Kelvane.lnk", "/a", "/w", "/i");
    }
    write_file(desktop_dir() + "/Other.lnk", "user shortcut");
    cleanup_shortcuts();
    EXPECT_FALSE(exists(desktop_dir() + "/Zorvik Quor.lnk"));
    EXPECT_FALSE(exists(desktop_dir() + "/Zorvik Kelvane.lnk"));
    EXPECT_TRUE(exists(desktop_dir() + "/Other.lnk"));
    EXPECT_FALSE(exists(start_menu_dir()));
    EXPECT_TRUE(exists(desktop_dir()));
}

TEST(CleanupShortcuts, LeavesAStartMenuFolderWithOtherEntries) {
    Sandbox sandbox;
    create_shortcut(SHORTCUT_VARIABLE_PREFIX, start_menu_dir() + "/Zorvik Quor.lnk", "/a", "/w",
                    "/i");
    write_file(start_menu_dir() + "/Zorvik Manual.url", "user entry");
    std::filesystem::create_directories(desktop_dir() + "/Zorvik Kelvane.lnk");  // a folder
    cleanup_shortcuts();
    EXPECT_FALSE(exists(start_menu_dir() + "/Zorvik Quor.lnk"));
    EXPECT_TRUE(exists(start_menu_dir() + "/Zorvik Manual.url"));
    EXPECT_TRUE(exists(desktop_dir() + "/Zorvik Kelvane.lnk"));
}

}  // namespace
}  // namespace zv
