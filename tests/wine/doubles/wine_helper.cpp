// The other processes of the Wine tests, in one small program:
//
//   zv-wine-helper hold READY-FILE [FILE...]
//       Holds each FILE open the way a running program holds its image (others may read it,
//       nobody may write or delete it), writes its process id to READY-FILE, and waits until
//       READY-FILE.release exists (at most two minutes). A copy named like a suite application
//       plays that application, running from the installation folder.
//
//   zv-wine-helper answer-box REPORT BUTTON
//       Waits (at most a minute) for the installer's message box, appends what it shows to
//       REPORT as one line, "<message>\t<buttons>\t<default button>" (line breaks in the message
//       written as \n), then presses BUTTON (yes, no, ok) and waits until the box is gone; with
//       BUTTON "none" it leaves the box open. Exits with 1 when no box came.
//
//   zv-wine-helper close-window REPORT
//       Waits (at most a minute) for the installer's main window (a visible Tk top-level window
//       without an owner, titled "Zorvik Velnor"), writes "<title>\t<width>x<height>" (of its
//       inner area) to REPORT, and closes it as its title bar's close button does. Exits with 1
//       when no window came.
//
//   zv-wine-helper exe-facts EXE REPORT
//       Writes to REPORT what Windows reads from EXE's resources, one "name=value" line each:
//       the version strings (ProductName, ProductVersion, CompanyName, FileDescription,
//       FileVersion), "icons=<number of icons>" and "manifest=<the manifest on one line>".
#include <windows.h>

#include <array>
#include <cwchar>
#include <string>
#include <vector>

#include "double_log.h"

namespace {

using namespace zv::doubles;

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool write_file(const std::wstring& path, const std::string& text) {
    const std::wstring partial = path + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool complete =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    CloseHandle(file);
    // Renamed into place, so the test never reads half a line.
    return complete && MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int hold(const std::vector<std::wstring>& args) {
    const std::wstring& ready = args[1];
    std::vector<HANDLE> held;
    for (std::size_t i = 2; i < args.size(); ++i) {
        HANDLE file = CreateFileW(args[i].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            write_file(ready, "cannot open " + utf8(args[i]));
            return 2;
        }
        held.push_back(file);
    }
    if (!write_file(ready, std::to_string(GetCurrentProcessId()))) {
        return 2;
    }
    for (int waited = 0; waited < 120000 && !exists(ready + L".release"); waited += 50) {
        Sleep(50);
    }
    for (HANDLE file : held) {
        CloseHandle(file);
    }
    return 0;
}

struct BoxSearch {
    HWND found = nullptr;
};

BOOL CALLBACK find_box(HWND window, LPARAM data) {
    wchar_t class_name[64] = {};
    wchar_t title[64] = {};
    GetClassNameW(window, class_name, 64);
    GetWindowTextW(window, title, 64);
    if (std::wstring_view(class_name) == L"#32770" &&
        std::wstring_view(title) == L"Zorvik Velnor" && IsWindowVisible(window)) {
        reinterpret_cast<BoxSearch*>(data)->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK find_message(HWND child, LPARAM data) {
    wchar_t class_name[64] = {};
    GetClassNameW(child, class_name, 64);
    const int length = GetWindowTextLengthW(child);
    if (std::wstring_view(class_name) == L"Static" && length > 0) {
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(child, text.data(), length + 1)));
        *reinterpret_cast<std::wstring*>(data) = text;
        return FALSE;
    }
    return TRUE;
}

constexpr std::array<std::pair<int, const char*>, 4> BUTTONS = {
    {{IDYES, "yes"}, {IDNO, "no"}, {IDOK, "ok"}, {IDCANCEL, "cancel"}}};

int answer_box(const std::vector<std::wstring>& args) {
    BoxSearch search;
    for (int waited = 0; waited < 60000 && search.found == nullptr; waited += 50) {
        EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            Sleep(50);
        }
    }
    if (search.found == nullptr) {
        return 1;
    }
    HWND box = search.found;
    std::wstring message;
    EnumChildWindows(box, find_message, reinterpret_cast<LPARAM>(&message));
    std::string line;
    for (char c : utf8(message)) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    std::string buttons;
    std::string default_button;
    int pressed = 0;
    for (const auto& [id, name] : BUTTONS) {
        HWND button = GetDlgItem(box, id);
        if (button == nullptr) {
            continue;
        }
        buttons += (buttons.empty() ? "" : ",") + std::string(name);
        if ((GetWindowLongW(button, GWL_STYLE) & BS_DEFPUSHBUTTON) == BS_DEFPUSHBUTTON) {
            default_button = name;
        }
        if (utf8(args[2]) == name) {
            pressed = id;
        }
    }
    const std::wstring report = args[1];
    HANDLE file = CreateFileW(report.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        line += "\t" + buttons + "\t" + default_button + "\n";
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (args[2] == L"none") {
        return 0;
    }
    if (pressed == 0) {
        return 2;
    }
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(pressed, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, pressed)));
    for (int waited = 0; waited < 30000 && IsWindow(box); waited += 50) {
        Sleep(50);
    }
    return IsWindow(box) ? 3 : 0;
}

BOOL CALLBACK find_main_window(HWND window, LPARAM data) {
    wchar_t class_name[64] = {};
    wchar_t title[64] = {};
    GetClassNameW(window, class_name, 64);
    GetWindowTextW(window, title, 64);
    if (std::wstring_view(class_name) == L"TkTopLevel" &&
        std::wstring_view(title) == L"Zorvik Velnor" && IsWindowVisible(window) &&
        GetWindow(window, GW_OWNER) == nullptr) {
        reinterpret_cast<BoxSearch*>(data)->found = window;
        return FALSE;
    }
    return TRUE;
}

int close_window(const std::vector<std::wstring>& args) {
    BoxSearch search;
    for (int waited = 0; waited < 60000 && search.found == nullptr; waited += 50) {
        EnumWindows(find_main_window, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            Sleep(50);
        }
    }
    if (search.found == nullptr) {
        return 1;
    }
    HWND window = search.found;
    RECT inner{};
    GetClientRect(window, &inner);
    const std::string line = "Zorvik Velnor\t" + std::to_string(inner.right - inner.left) + "x" +
                             std::to_string(inner.bottom - inner.top) + "\n";
    if (!write_file(args[1], line)) {
        return 2;
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

std::string version_string(const std::vector<char>& info, const wchar_t* name) {
    struct Translation {
        WORD language;
        WORD code_page;
    };
    Translation* translation = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &size) ||
        size < sizeof(Translation)) {
        return {};
    }
    wchar_t block[64];
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->code_page, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(info.data(), block, reinterpret_cast<void**>(&value), &size) || size == 0) {
        return {};
    }
    return utf8(std::wstring_view(value, size - 1));
}

int exe_facts(const std::vector<std::wstring>& args) {
    const std::wstring& exe = args[1];
    std::string report;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
    std::vector<char> info(size);
    if (size > 0 && GetFileVersionInfoW(exe.c_str(), 0, size, info.data())) {
        for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"CompanyName",
                                    L"FileDescription", L"FileVersion"}) {
            report += utf8(name) + "=" + version_string(info, name) + "\n";
        }
    }
    report +=
        "icons=" + std::to_string(ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0)) + "\n";
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HRSRC found =
        module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST) : nullptr;
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded != nullptr) {
        std::string manifest(static_cast<const char*>(LockResource(loaded)),
                             SizeofResource(module, found));
        for (char& c : manifest) {
            if (c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        report += "manifest=" + manifest + "\n";
    }
    return write_file(args[2], report) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> args = arguments(argc, argv);
    if (args.size() >= 2 && args[0] == L"hold") {
        return hold(args);
    }
    if (args.size() == 3 && args[0] == L"answer-box") {
        return answer_box(args);
    }
    if (args.size() == 2 && args[0] == L"close-window") {
        return close_window(args);
    }
    if (args.size() == 3 && args[0] == L"exe-facts") {
        return exe_facts(args);
    }
    return 64;
}
