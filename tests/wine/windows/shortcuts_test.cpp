// Shortcuts written by PowerShell (the test double, which uses the shell's IShellLinkW as
// WScript.Shell does) and read back through IShellLinkW.
#include "system/shortcuts.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <ostream>

#include "install/locations.h"
#include "install/suite_shortcuts.h"
#include "scratch.h"
#include "system/environment.h"
#include "system/files.h"
#include "system/windows_support.h"

namespace zv {
namespace {

using wintest::ScratchFolder;

struct Shortcut {
    std::string target;
    std::string working_dir;
    std::string icon;
    int icon_index = -1;

    bool operator==(const Shortcut&) const = default;
};

void PrintTo(const Shortcut& shortcut, std::ostream* out) {
    *out << "{" << shortcut.target << " | " << shortcut.working_dir << " | " << shortcut.icon << ","
         << shortcut.icon_index << "}";
}

Shortcut read_shortcut(const std::string& path) {
    Shortcut read;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(widen(path).c_str(), STGM_READ))) {
                wchar_t text[MAX_PATH * 4] = {};
                link->GetPath(text, MAX_PATH * 4, nullptr, SLGP_RAWPATH);
                read.target = narrow(text);
                link->GetWorkingDirectory(text, MAX_PATH * 4);
                read.working_dir = narrow(text);
                link->GetIconLocation(text, MAX_PATH * 4, &read.icon_index);
                read.icon = narrow(text);
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return read;
}

TEST(Shortcuts, EachShortcutGetsItsTargetFolderAndIconWhateverThePathsHoldIn) {
    const ScratchFolder scratch;
    // An apostrophe, "$", ";" and "%" would change a script that the paths were pasted into.
    // (Wine's shell link keeps the target in the ANSI code page, so nothing beyond it here.)
    const std::string apps = scratch.path("Prögrämme's $HOME; 100%\\apps");
    const std::string target = apps + "\\Zorvik Quor.exe";
    const std::string icon = scratch.path("Prögrämme's $HOME; 100%\\quor.ico");
    create_directories(apps);
    write_text_file(target, "program");
    write_text_file(icon, "icon");
    const std::string shortcut = scratch.path("Desktop (new)\\Zorvik Quor.lnk");

    create_shortcut(SHORTCUT_VARIABLE_PREFIX, shortcut, target, apps, icon);
    EXPECT_EQ(read_shortcut(shortcut), (Shortcut{target, apps, icon, 0}));
    EXPECT_NE(wintest::double_log("powershell")
                  .find("shortcut\t" + shortcut + "\t" + target + "\t" + apps + "\t" + icon + "\n"),
              std::string::npos);

    // Written again over the existing file, with another icon.
    create_shortcut(SHORTCUT_VARIABLE_PREFIX, shortcut, target, apps, target);
    EXPECT_EQ(read_shortcut(shortcut), (Shortcut{target, apps, target, 0}));
}

class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value)
        : name_(widen(name)), saved_(get_env(name)) {
        SetEnvironmentVariableW(name_.c_str(), widen(value).c_str());
    }
    ~ScopedVariable() {
        SetEnvironmentVariableW(name_.c_str(), saved_ ? widen(*saved_).c_str() : nullptr);
    }

  private:
    std::wstring name_;
    std::optional<std::string> saved_;
};

TEST(Shortcuts, CleanupRemovesTheFourFilesAndAnEmptyStartMenuFolder) {
    const ScratchFolder scratch;
    const ScopedVariable profile("USERPROFILE", scratch.path("profile"));
    const ScopedVariable roaming("APPDATA", scratch.path("roaming"));
    const std::string start_menu = start_menu_dir();
    ASSERT_EQ(start_menu,
              scratch.path("roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Zorvik"));
    const std::vector<std::string> ours = {
        desktop_dir() + "\\Zorvik Quor.lnk", desktop_dir() + "\\Zorvik Kelvane.lnk",
        start_menu + "\\Zorvik Quor.lnk", start_menu + "\\Zorvik Kelvane.lnk"};
    for (const bool other_entry : {true, false}) {
        for (const std::string& shortcut : ours) {
            create_directories(scratch.path("profile\\Desktop"));
            create_directories(start_menu);
            write_text_file(shortcut, "shortcut");
        }
        write_text_file(desktop_dir() + "\\Other.lnk", "someone else's");
        if (other_entry) {
            write_text_file(start_menu + "\\Other.lnk", "someone else's");
        }
        cleanup_shortcuts();
        for (const std::string& shortcut : ours) {
            EXPECT_FALSE(path_exists(shortcut)) << shortcut;
        }
        EXPECT_TRUE(path_exists(desktop_dir() + "\\Other.lnk"));
        EXPECT_EQ(path_exists(start_menu), other_entry);
        remove_file_if_exists(start_menu + "\\Other.lnk");
    }
}

}  // namespace
}  // namespace zv
