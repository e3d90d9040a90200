#include <gtest/gtest.h>

#include <filesystem>

#include "install/identity.h"
#include "support/sandbox.h"
#include "system/registry.h"
#include "system/uninstall_entry.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using test::Sandbox;
using test::write_file;

TEST(QuoteArg, EscapesDoubleQuotes) {
    EXPECT_EQ(quote_arg("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(quote_arg("C:\\Program Files\\x"), "\"C:\\Program Files\\x\"");
    EXPECT_EQ(quote_arg(""), "\"\"");
}

TEST(UninstallEntryValues, AreWrittenInOrderWithTheirTypes) {
    const std::string target = "/home/ana/Zorvik Velnor";
    const std::vector<RegistryValue> expected = {
        {"DisplayName", std::string("Zorvik Velnor")},
        {"DisplayVersion", std::string("1.0.0")},
        {"Publisher", std::string("Zorvik")},
        {"InstallLocation", target},
        {"DisplayIcon", target + "/assets/quor/zorvik_quor_workspace_logo_120.ico,0"},
        {"UninstallString",
         "\"" + target + "/Zorvik Uninstall.exe\" --uninstall \"" + target + "\""},
        {"QuietUninstallString",
         "\"" + target + "/Zorvik Uninstall.exe\" --uninstall --quiet \"" + target + "\""},
        {"InstallDate", std::string("20261215")},
        {"WindowsInstaller", std::uint32_t{0}},
        {"SystemComponent", std::uint32_t{0}},
        {"NoModify", std::uint32_t{1}},
        {"NoRepair", std::uint32_t{1}},
        {"EstimatedSize", std::uint32_t{3}},
    };
    EXPECT_EQ(uninstall_entry_values(target, "20261215", 3), expected);
    const auto without_size = uninstall_entry_values(target, "20261215", 0);
    EXPECT_EQ(without_size.size(), expected.size() - 1);
    EXPECT_EQ(without_size.back().name, "NoRepair");
}

std::optional<RegistryValue> user_value(const std::string& name) {
    for (const RegistryValue& value :
         registry_read_values(RegistryRoot::current_user, UNINSTALL_REG_KEY)
             .value_or(std::vector<RegistryValue>{})) {
        if (value.name == name) {
            return value;
        }
    }
    return std::nullopt;
}

TEST(RegisterUninstallEntry, EstimatedSizeRoundsDownAndIsLeftOutAtZero) {
    Sandbox sandbox;
    const std::string target = sandbox.path("Zorvik Velnor");
    write_file(target + "/a.bin", std::string(1023, 'x'));
    register_uninstall_entry(target);
    EXPECT_FALSE(user_value("EstimatedSize").has_value());

    write_file(target + "/sub/b.bin", std::string(2048, 'x'));
    register_uninstall_entry(target);
    EXPECT_EQ(user_value("EstimatedSize")->data,
              (std::variant<std::string, std::uint32_t>(std::uint32_t{(1023 + 2048) / 1024})));

    // A later registration of an empty folder leaves the earlier size in place.
    const std::string empty = sandbox.path("empty/Zorvik Velnor");
    fs::create_directories(empty);
    register_uninstall_entry(empty);
    EXPECT_EQ(std::get<std::string>(user_value("InstallLocation")->data), empty);
    EXPECT_EQ(user_value("EstimatedSize")->data,
              (std::variant<std::string, std::uint32_t>(std::uint32_t{2})));
}

TEST(RegisterUninstallEntry, KeepsForeignValuesAndKeys) {
    Sandbox sandbox;
    registry_write_values(RegistryRoot::current_user, UNINSTALL_REG_KEY,
                          {{"Comments", std::string("left by someone else")}});
    registry_write_values(RegistryRoot::current_user, "Software\\Other", {{"x", std::uint32_t{7}}});
    register_uninstall_entry(sandbox.path("Zorvik Velnor"));
    EXPECT_EQ(std::get<std::string>(user_value("Comments")->data), "left by someone else");
    EXPECT_TRUE(registry_read_values(RegistryRoot::current_user, "Software\\Other").has_value());

    unregister_uninstall_entry();
    EXPECT_FALSE(registry_read_values(RegistryRoot::current_user, UNINSTALL_REG_KEY).has_value());
    EXPECT_TRUE(registry_read_values(RegistryRoot::current_user, "Software\\Other").has_value());
    unregister_uninstall_entry();  // neither key exists now: still no failure
}

TEST(RegisterUninstallEntry, AFailingUserRootFailsTheRegistration) {
    Sandbox sandbox;
    // A file where the user's registry folder must be created refuses everyone, root included.
    write_file(sandbox.path("home/.local/share/zorvik-velnor"), "in the way");
    EXPECT_THROW(register_uninstall_entry(sandbox.path("Zorvik Velnor")), std::system_error);
}

TEST(RegText, RoundTripsAwkwardTexts) {
    const RegistryKeys keys = {
        {"HKEY_CURRENT_USER\\Software\\A",
         {{"q\"uote", std::string("back\\slash \"x\" ]")},
          {"dword", std::uint32_t{0xDEADBEEF}},
          {"empty", std::string()},
          {"unicode", std::string("Zorvik Велнор ✓")}}},
        {"HKEY_CURRENT_USER\\Software\\B", {}},
    };
    EXPECT_EQ(parse_reg_text(format_reg_text(keys)), keys);
    EXPECT_THROW(parse_reg_text("\"orphan\"=\"value\""), std::exception);
}

}  // namespace
}  // namespace zv
