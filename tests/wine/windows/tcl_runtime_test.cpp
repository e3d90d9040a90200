// Tcl/Tk as the installer starts them, inside this Windows program: the script library mounted
// from the executable's resources and nothing else, the fonts registered from memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>

#include "system/environment.h"
#include "system/files.h"
#include "system/paths.h"
#include "ui/fonts.h"
#include "ui/tcl.h"

namespace zv::wintest {
namespace {

TEST(TclRuntime, RunsOnTheCarriedLibraryAlone) {
    TclInterpreter tcl;
    EXPECT_EQ(tcl.call({"info", "library"}), "//zipfs:/app/tcl_library");
    EXPECT_EQ(tcl.call({"set", "tk_library"}), "//zipfs:/app/tk_library");
    EXPECT_EQ(tcl.call({"encoding", "dirs"}), "//zipfs:/app/tcl_library/encoding");
    // Packages and modules come from the library only.
    EXPECT_EQ(tcl.call({"set", "auto_path"}), "//zipfs:/app/tcl_library //zipfs:/app/tk_library");
    EXPECT_EQ(tcl.call({"::tcl::tm::path", "list"}), "");
    EXPECT_NO_THROW(tcl.call({"package", "require", "msgcat"}));

    // The system encoding is the one Windows names: utf-8 from Windows 10 1903 on, the ANSI code
    // page (loaded from the library) before.
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto rtl_get_version = reinterpret_cast<GetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(rtl_get_version, nullptr);
    rtl_get_version(&version);
    EXPECT_EQ(tcl.call({"encoding", "system"}),
              version.dwBuildNumber >= 18362 ? "utf-8" : "cp" + std::to_string(GetACP()));
    EXPECT_NO_THROW(tcl.call({"encoding", "convertto", "cp1252", "x"}));

    // Tcl's zlib command runs on the one zlib of the build.
    EXPECT_EQ(tcl.call({"zlib", "crc32", "hello"}), "907060870");
}

// *font* (a TrueType file) with every "Inter" in its name table, as UTF-16 and as ASCII, renamed
// to "Zvtst": a family that no system has, so that only the registration can make it resolve
// (Wine also sees the fonts of the Linux system, Inter among them).
std::string renamed_font(std::string font) {
    const auto big_endian = [&font](std::size_t at, int bytes) {
        std::size_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value << 8 | static_cast<unsigned char>(font.at(at + i));
        }
        return value;
    };
    const std::size_t tables = big_endian(4, 2);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (font.compare(record, 4, "name") != 0) {
            continue;
        }
        const std::size_t start = big_endian(record + 8, 4);
        const std::size_t end = start + big_endian(record + 12, 4);
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{std::string("\0I\0n\0t\0e\0r", 10),
                                                  std::string("\0Z\0v\0t\0s\0t", 10)},
              {"Inter", "Zvtst"}}) {
            for (std::size_t at = font.find(from, start); at != std::string::npos && at < end;
                 at = font.find(from, at + to.size())) {
                font.replace(at, to.size(), to);
            }
        }
    }
    return font;
}

TEST(PrivateFonts, ResolveByTheirExactFamilyNameOnceRegisteredFromMemory) {
    // The build places the demo's font beside the installer, two folders up from this program.
    const std::string font_file = join_path(
        parent_path(parent_path(parent_path(self_executable_path()))), "Inter-Variable.ttf");
    ASSERT_TRUE(path_exists(font_file)) << font_file;
    static const std::string font = renamed_font(read_text_file(font_file));

    TclInterpreter tcl;
    // Every size is a font of its own to Tk, looked up anew.
    EXPECT_NE(tcl.call({"font", "actual", "{Zvtst} 10", "-family"}), "Zvtst");
    ASSERT_TRUE(register_private_font(font));
    for (const char* spec : {"{Zvtst} 11", "{Zvtst} 9 bold", "{zvtst} 22"}) {
        EXPECT_EQ(tcl.call({"font", "actual", spec, "-family"}), "Zvtst") << spec;
    }
}

}  // namespace
}  // namespace zv::wintest
