#include <gtest/gtest.h>

#include <filesystem>

#include "install/identity.h"
#include "install/uninstall_entry.h"
#include "support/sandbox.h"
#include "support/uninstall_entry.h"
#include "system/command_line.h"
#include "system/error.h"
#include "system/registry.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

TEST(QuoteArg, EscapesDoubleQuotes) {
    EXPECT_EQ(quote_arg("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(quote_arg("C:\\Program Files\\x"), "\"C:\\Program Files\\x\"");
    EXPECT_EQ(quote_arg(""), "\"\"");
}

// What a command line splits back into by the Windows rules needs the backslashes doubled where
// they stand before a double quote, the closing one included; elsewhere they stay single.
TEST(QuoteArg, DoublesBackslashesBeforeAQuoteOrTheEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\)", R"("C:\\")"},    {R"(\\server\share\)", R"("\\server\share\\")"},
        {R"(a\"b)", R"("a\\\"b")"}, {R"(a\\"b\\)", R"("a\\\\\"b\\\\")"},
        {R"(\)", R"("\\")"},        {R"(a\b\\c)", R"("a\b\\c")"},
    };
    for (const auto& [value, quoted] : cases) {
        EXPECT_EQ(quote_arg(value), quoted) << value;
    }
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

TEST(RegisterUninstallEntry, EstimatedSizeRoundsDownAndIsLeftOutAtZero) {
    Sandbox sandbox;
    const std::string target = sandbox.path("Zorvik Velnor");
    write_file(target + "/a.bin", std::string(1023, 'x'));
    register_uninstall_entry(target);
    EXPECT_FALSE(uninstall_entry_value("EstimatedSize").has_value());

    write_file(target + "/sub/b.bin", std::string(2048, 'x'));
    register_uninstall_entry(target);
    EXPECT_EQ(uninstall_entry_value("EstimatedSize")->data,
              (std::variant<std::string, std::uint32_t>(std::uint32_t{(1023 + 2048) / 1024})));

    // A later registration of an empty folder leaves the earlier size in place.
    const std::string empty = sandbox.path("empty/Zorvik Velnor");
    fs::create_directories(empty);
    register_uninstall_entry(empty);
    EXPECT_EQ(std::get<std::string>(uninstall_entry_value("InstallLocation")->data), empty);
    EXPECT_EQ(uninstall_entry_value("EstimatedSize")->data,
              (std::variant<std::string, std::uint32_t>(std::uint32_t{2})));
}

TEST(RegisterUninstallEntry, KeepsForeignValuesAndKeys) {
    Sandbox sandbox;
    registry_write_values(RegistryRoot::current_user, UNINSTALL_REG_KEY,
                          {{"Comments", std::string("left by someone else")}});
    registry_write_values(RegistryRoot::current_user, "Software\\Other", {{"x", std::uint32_t{7}}});
    register_uninstall_entry(sandbox.path("Zorvik Velnor"));
    EXPECT_EQ(std::get<std::string>(uninstall_entry_value("Comments")->data),
              "left by someone else");
    EXPECT_TRUE(registry_read_values(RegistryRoot::current_user, "Software\\Other").has_value());

    unregister_uninstall_entry();
    EXPECT_FALSE(has_uninstall_entry());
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
          {"unicode", std::string("Zorvik Велнор ✓")},
          // Texts that cannot stand in quotes on one line.
          {"line breaks", std::string("C:\\a\nb\r\nc\\Zorvik Velnor\n")},
          {"nul", std::string("before\0after", 12)},
          {"long", std::string(300, 'x') + "\n𝄞 Велнор " + std::string(100, '"')},
          // A byte that is no UTF-8 at all, as a Linux file name may hold.
          {"not utf-8", std::string("bad \xff byte\n\xc3")},
          // Bytes that look like UTF-8 but are none: an overlong form of "A" and of "/", an
          // encoded surrogate and a value beyond U+10FFFF.
          {"not quite utf-8",
           std::string("\xc1\x81 \xe0\x80\xaf \xed\xb2\x80 \xf4\x90\x80\x80\n")}}},
        {"HKEY_CURRENT_USER\\Software\\B", {}},
    };
    EXPECT_EQ(parse_reg_text(format_reg_text(keys)), keys);
}

// A text with a line break is written as regedit writes such data: "hex(1):" and its UTF-16LE
// bytes with the terminating NUL, 21 bytes on a line after "Path"=, 25 on each further line.
TEST(RegText, WritesTextsWithLineBreaksInRegeditsHexForm) {
    const RegistryKeys keys = {
        {"HKEY_CURRENT_USER\\K", {{"Path", std::string("%SystemRoot%\\system32;%\n")}}}};
    EXPECT_EQ(
        format_reg_text(keys),
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\K]\r\n"
        "\"Path\"=hex(1):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,\\\r\n"
        "  00,25,00,5c,00,73,00,79,00,73,00,74,00,65,00,6d,00,33,00,32,00,3b,00,25,00,\\\r\n"
        "  0a,00,00,00\r\n");
}

TEST(RegText, ADamagedTextIsReportedWithItsLine) {
    const char* const lines[] = {
        "garbage",
        "\"x\"=dword:zz",
        "\"x\"=dword:1",
        "\"x\"=dword:123456789",
        "\"x\"=\"not closed",
        "\"x\"=\"a\" and more",
        "\"x\"=hex(1):4",
        "\"x\"=hex(1):41,00,",
        "\"x\"=hex(1):41,00,00",
        "\"x\"=hex(1):00,d8,00,00",
        "\"x\"=hex(2):41,00,00,00",
        "\"x\"=hex(1):41,00,\\",
        "\"x\"=",
        "\"x\"",
    };
    for (const char* line : lines) {
        const std::string text =
            std::string("Windows Registry Editor Version 5.00\r\n\r\n[K]\r\n") +
            "\"fine\"=\"value\"\r\n" + line + "\r\n";
        try {
            parse_reg_text(text);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const InstallerError& failure) {
            EXPECT_EQ(
                std::string(failure.what()),
                std::string("The registry text is damaged: line 5 is neither a key nor a value (") +
                    line + ").");
        }
    }
    // A value before any key.
    EXPECT_THROW(parse_reg_text("\"orphan\"=\"value\""), InstallerError);
}

// A damaged store fails a registration with a sentence that names the file and the line.
TEST(RegisterUninstallEntry, ADamagedStoreIsNamedInTheFailure) {
    Sandbox sandbox;
    const std::string store =
        sandbox.path("home/.local/share/zorvik-velnor/registry/HKEY_CURRENT_USER.reg");
    write_file(store, "Windows Registry Editor Version 5.00\r\n\r\n[K]\r\n\"x\"=dword:zz\r\n");
    try {
        register_uninstall_entry(sandbox.path("Zorvik Velnor"));
        ADD_FAILURE() << "the damaged store was accepted";
    } catch (const InstallerError& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "The registry file " + store +
                      " is damaged: line 4 is neither a key nor a value (\"x\"=dword:zz).");
    }
}

// A folder whose name holds a line break is registered, read back exactly, and registered again.
TEST(RegisterUninstallEntry, AFolderWithALineBreakKeepsTheStoreReadable) {
    Sandbox sandbox;
    const std::string target = sandbox.path("two\nlines/Zorvik Velnor");
    fs::create_directories(target);
    register_uninstall_entry(target);
    register_uninstall_entry(target);
    EXPECT_EQ(std::get<std::string>(uninstall_entry_value("InstallLocation")->data), target);
    EXPECT_EQ(std::get<std::string>(uninstall_entry_value("UninstallString")->data),
              quote_arg(target + "/Zorvik Uninstall.exe") + " --uninstall " + quote_arg(target));
    const std::string store =
        read_file(sandbox.path("home/.local/share/zorvik-velnor/registry/HKEY_CURRENT_USER.reg"));
    EXPECT_NE(store.find("\"InstallLocation\"=hex(1):"), std::string::npos);
}

}  // namespace
}  // namespace zv
