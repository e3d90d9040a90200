// The other processes of the Wine tests, in one small program:
//
//   zv-wine-helper hold READY-FILE [FILE...]
//       Holds each FILE open the way a running program holds its image (others may read it,
//       nobody may write or delete it), writes its process id to READY-FILE, and waits until
//       READY-FILE.release exists (at most ten minutes). A copy named like a suite application
//       plays that application, running from the installation folder.
//
//   zv-wine-helper answer-box REPORT BUTTON
//       Waits (at most two minutes) for the installer's message box, appends what it shows to
//       REPORT as one line, "<message>\t<buttons>\t<default button>" (line breaks in the message
//       written as \n), then presses BUTTON (yes, no, ok) and waits until the box is gone; with
//       BUTTON "none" it leaves the box open. Exits with 1 when no box came.
//
//   zv-wine-helper exe-facts EXE REPORT
//       Writes to REPORT what Windows reads from EXE's resources, one "name=value" line each:
//       the version strings (ProductName, ProductVersion, CompanyName, FileDescription,
//       FileVersion, LegalCopyright, InternalName, OriginalFilename), "icons=<number of icons>",
//       "icon_sizes=<the sizes of the first icon's images, as listed>" and "manifest=<the
//       manifest on one line>".
//
//   zv-wine-helper windows REPORT COUNT
//       Waits (at most two minutes) for the installer's main window (a top-level window titled
//       "Zorvik Velnor" without an owner, not a message box) and for its process to show COUNT
//       such top-level windows, laid out and standing still, then writes to REPORT what Windows
//       shows of them, one line each, fields separated by tabs:
//         toplevel INDEX CLASS OWNER STYLE FRAME CLIENT
//         child TOPLEVEL ID PARENT CLASS RECT VISIBLE TEXT
//         focus TOPLEVEL ID          (the child that has the keyboard, when one of them has it)
//         state FOREGROUND ICONIC MAINS WORK
//       INDEX 0 is the main window; OWNER is the index of the owner window or -; STYLE the
//       window style in hex; FRAME the outer frame and CLIENT the inner area in screen
//       coordinates, as "x y width height"; children come in the order of a depth-first walk,
//       PARENT being the ID of the parent child or - for the top-level window itself, and RECT
//       relative to the inner area of their top-level window. FOREGROUND is the index of the
//       top-level window that is the system's foreground window, or -; ICONIC is 1 when the main
//       window is minimised; MAINS counts the installer main windows shown by all processes;
//       WORK is the main monitor's work area, as "x y width height".
//       Exits with 1 when the windows did not come.
//
//   zv-wine-helper keys INDEX KEY...
//       Makes the top-level window INDEX (as numbered by "windows") the foreground window, as a
//       click on its title bar does, and types each KEY (if any) through the system's input
//       queue, as a keyboard does: tab, shift+tab, return, enter (the keypad's), escape.
//
//   zv-wine-helper point INDEX X Y
//       Moves the mouse to (X, Y) in the inner area of the top-level window INDEX without
//       clicking.
//
//   zv-wine-helper minimize INDEX
//       Minimises the top-level window INDEX (as numbered by "windows").
//
//   zv-wine-helper click INDEX X Y
//       Moves the mouse to (X, Y) in the inner area of the top-level window INDEX (as numbered
//       by "windows") and clicks the left button there, through the system's input queue as a
//       user's mouse would.
//
//   zv-wine-helper close INDEX
//       Closes the top-level window INDEX (as numbered by "windows") as its title bar's close
//       button does, and waits (at most two minutes) until it is gone. Exits with 1 when it did
//       not go.
//
//   zv-wine-helper clipboard-put TEXT
//       Puts TEXT on the clipboard.
//
//   zv-wine-helper clipboard-get REPORT
//       Writes the text on the clipboard to REPORT (UTF-8). Exits with 1 when there is none.
//
//   zv-wine-helper (without arguments, as a copy named like a suite application)
//       Leaves "started.txt" with its command line in its working folder and ends.
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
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
    for (int waited = 0; waited < 600000 && !exists(ready + L".release"); waited += 50) {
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
    for (int waited = 0; waited < 120000 && search.found == nullptr; waited += 50) {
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
    for (int waited = 0; waited < 120000 && IsWindow(box); waited += 50) {
        Sleep(50);
    }
    return IsWindow(box) ? 3 : 0;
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

BOOL CALLBACK first_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    auto* names = reinterpret_cast<std::vector<std::wstring>*>(found);
    names->push_back(IS_INTRESOURCE(name)
                         ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                         : std::wstring(name));
    return FALSE;
}

// The sizes in pixels of the images of the module's first icon, as its icon directory lists them
// (a width of 0 stands for 256).
std::string icon_sizes(HMODULE module) {
    std::vector<std::wstring> names;
    if (module == nullptr) {
        return "";
    }
    EnumResourceNamesW(module, RT_GROUP_ICON, first_name, reinterpret_cast<LONG_PTR>(&names));
    if (names.empty()) {
        return "";
    }
    HRSRC found = FindResourceW(module, names[0].c_str(), RT_GROUP_ICON);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded == nullptr || SizeofResource(module, found) < 6) {
        return "";
    }
    const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
    const int count = bytes[4] | bytes[5] << 8;
    std::string sizes;
    for (int i = 0;
         i < count && 6 + 14 * (i + 1) <= static_cast<int>(SizeofResource(module, found)); ++i) {
        const int width = bytes[6 + 14 * i];
        sizes += (sizes.empty() ? "" : ",") + std::to_string(width == 0 ? 256 : width);
    }
    return sizes;
}

int exe_facts(const std::vector<std::wstring>& args) {
    const std::wstring& exe = args[1];
    std::string report;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
    std::vector<char> info(size);
    if (size > 0 && GetFileVersionInfoW(exe.c_str(), 0, size, info.data())) {
        for (const wchar_t* name :
             {L"ProductName", L"ProductVersion", L"CompanyName", L"FileDescription", L"FileVersion",
              L"LegalCopyright", L"InternalName", L"OriginalFilename"}) {
            report += utf8(name) + "=" + version_string(info, name) + "\n";
        }
    }
    report +=
        "icons=" + std::to_string(ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0)) + "\n";
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    report += "icon_sizes=" + icon_sizes(module) + "\n";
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

// --- the installer's window ---------------------------------------------------------------------

std::wstring class_of(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::wstring text_of(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// A visible top-level window of the installer's own (message boxes aside).
bool is_installer_window(HWND window) {
    return IsWindowVisible(window) && class_of(window) != L"#32770" &&
           text_of(window) == L"Zorvik Velnor";
}

BOOL CALLBACK collect_window(HWND window, LPARAM data) {
    if (is_installer_window(window)) {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    }
    return TRUE;
}

// The installer's top-level windows, its main window (the one without an owner) first; nothing
// while the main window is not shown.
std::vector<HWND> installer_windows() {
    std::vector<HWND> all;
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&all));
    std::vector<HWND> ordered;
    for (HWND window : all) {
        if (GetWindow(window, GW_OWNER) == nullptr) {
            ordered.push_back(window);
            break;
        }
    }
    if (ordered.empty()) {
        return {};
    }
    DWORD main_process = 0;
    GetWindowThreadProcessId(ordered[0], &main_process);
    for (HWND window : all) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (window != ordered[0] && process == main_process) {
            ordered.push_back(window);
        }
    }
    return ordered;
}

std::string rect_text(const RECT& rect) {
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
           std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top);
}

// The inner area of *window* in screen coordinates.
RECT client_on_screen(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

void describe_children(HWND toplevel, std::size_t index, HWND parent, const std::string& parent_id,
                       int& next_id, HWND focus, std::string& report) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect = {};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, toplevel, reinterpret_cast<POINT*>(&rect), 2);
        const std::string id = std::to_string(next_id++);
        if (child == focus) {
            report += "focus\t" + std::to_string(index) + "\t" + id + "\n";
        }
        report += "child\t" + std::to_string(index) + "\t" + id + "\t" + parent_id + "\t" +
                  utf8(class_of(child)) + "\t" + rect_text(rect) + "\t" +
                  (IsWindowVisible(child) ? "1" : "0") + "\t" + utf8(text_of(child)) + "\n";
        describe_children(toplevel, index, child, id, next_id, focus, report);
    }
}

BOOL CALLBACK count_main_window(HWND window, LPARAM data) {
    if (is_installer_window(window) && GetWindow(window, GW_OWNER) == nullptr) {
        ++*reinterpret_cast<int*>(data);
    }
    return TRUE;
}

std::string describe(const std::vector<HWND>& windows) {
    std::string report;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const HWND owner = GetWindow(windows[i], GW_OWNER);
        std::string owner_index = "-";
        for (std::size_t j = 0; j < windows.size(); ++j) {
            if (windows[j] == owner) {
                owner_index = std::to_string(j);
            }
        }
        RECT frame = {};
        GetWindowRect(windows[i], &frame);
        char style[16];
        std::snprintf(style, sizeof style, "%08lx",
                      static_cast<unsigned long>(GetWindowLongW(windows[i], GWL_STYLE)));
        report += "toplevel\t" + std::to_string(i) + "\t" + utf8(class_of(windows[i])) + "\t" +
                  owner_index + "\t" + style + "\t" + rect_text(frame) + "\t" +
                  rect_text(client_on_screen(windows[i])) + "\n";
    }
    // The keyboard focus of the installer's UI thread.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(windows[0], nullptr), &thread);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        int next_id = 0;
        describe_children(windows[i], i, windows[i], "-", next_id, thread.hwndFocus, report);
    }
    std::string foreground = "-";
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == GetForegroundWindow()) {
            foreground = std::to_string(i);
        }
    }
    int mains = 0;
    EnumWindows(count_main_window, reinterpret_cast<LPARAM>(&mains));
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    report += "state\t" + foreground + "\t" + (IsIconic(windows[0]) ? "1" : "0") + "\t" +
              std::to_string(mains) + "\t" + rect_text(work) + "\n";
    return report;
}

// Whether every window has its contents shown.
bool laid_out(const std::vector<HWND>& windows) {
    for (HWND window : windows) {
        const HWND content = GetWindow(window, GW_CHILD);
        if (content == nullptr || !IsWindowVisible(content) ||
            GetWindow(content, GW_CHILD) == nullptr) {
            return false;
        }
    }
    return true;
}

// The installer's top-level window that *index* numbers as installer_windows() orders them;
// nothing when there is no such window.
HWND installer_window(const std::wstring& index) {
    const std::vector<HWND> windows = installer_windows();
    const std::size_t at = std::wcstoul(index.c_str(), nullptr, 10);
    return at < windows.size() ? windows[at] : nullptr;
}

int describe_windows(const std::vector<std::wstring>& args) {
    const std::size_t count = std::wcstoul(args[2].c_str(), nullptr, 10);
    // The windows are described once they have come and stand still: laid out, and the same in
    // two looks a moment apart.
    std::string previous;
    for (int waited = 0; waited < 120000; waited += 100) {
        const std::vector<HWND> windows = installer_windows();
        // A minimised window shows none of its contents.
        if (windows.size() >= count && (laid_out(windows) || IsIconic(windows[0]))) {
            const std::string report = describe(windows);
            if (report == previous) {
                return write_file(args[1], report) ? 0 : 1;
            }
            previous = report;
        }
        Sleep(100);
    }
    return 1;
}

void send_mouse(DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
    // Time for the window to take the event in before the next one comes.
    Sleep(100);
}

int click(const std::vector<std::wstring>& args, bool press) {
    HWND window = installer_window(args[1]);
    if (window == nullptr) {
        return 1;
    }
    const RECT client = client_on_screen(window);
    const int x = client.left + static_cast<int>(std::wcstol(args[2].c_str(), nullptr, 10));
    const int y = client.top + static_cast<int>(std::wcstol(args[3].c_str(), nullptr, 10));
    // The pointer first comes to rest over the spot, as a hand's would, then the button is
    // pressed and released there.
    SetCursorPos(x, y);
    send_mouse(MOUSEEVENTF_MOVE);
    if (press) {
        send_mouse(MOUSEEVENTF_LEFTDOWN);
        send_mouse(MOUSEEVENTF_LEFTUP);
    }
    return 0;
}

struct Key {
    const wchar_t* name;
    WORD code;
    bool extended;  // the keypad's Enter is the extended Return
    bool shift;
};
constexpr std::array<Key, 5> KEYS = {{{L"tab", VK_TAB, false, false},
                                      {L"shift+tab", VK_TAB, false, true},
                                      {L"return", VK_RETURN, false, false},
                                      {L"enter", VK_RETURN, true, false},
                                      {L"escape", VK_ESCAPE, false, false}}};

void send_key(WORD code, bool extended, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (extended ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
    SendInput(1, &input, sizeof input);
    Sleep(30);
}

int type_keys(const std::vector<std::wstring>& args) {
    HWND window = installer_window(args[1]);
    if (window == nullptr) {
        return 1;
    }
    SetForegroundWindow(window);
    Sleep(200);
    for (std::size_t i = 2; i < args.size(); ++i) {
        const Key* key = nullptr;
        for (const Key& known : KEYS) {
            key = args[i] == known.name ? &known : key;
        }
        if (key == nullptr) {
            return 64;
        }
        if (key->shift) {
            send_key(VK_SHIFT, false, false);
        }
        send_key(key->code, key->extended, false);
        send_key(key->code, key->extended, true);
        if (key->shift) {
            send_key(VK_SHIFT, false, true);
        }
        // Time for the window to take the key in before the next one comes.
        Sleep(150);
    }
    return 0;
}

int minimize(const std::vector<std::wstring>& args) {
    HWND window = installer_window(args[1]);
    if (window == nullptr) {
        return 1;
    }
    ShowWindow(window, SW_MINIMIZE);
    return 0;
}

int close_window(const std::vector<std::wstring>& args) {
    HWND window = installer_window(args[1]);
    if (window == nullptr) {
        return 1;
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    for (int waited = 0; waited < 120000 && IsWindow(window); waited += 50) {
        Sleep(50);
    }
    return IsWindow(window) ? 1 : 0;
}

int clipboard_put(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return 1;
    }
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return 1;
    }
    EmptyClipboard();
    const bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!put) {
        GlobalFree(memory);
    }
    return put ? 0 : 1;
}

int clipboard_get(const std::wstring& report) {
    if (!OpenClipboard(nullptr)) {
        return 1;
    }
    std::wstring text;
    bool found = false;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT); memory != nullptr) {
        if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory)); data != nullptr) {
            text = data;
            found = true;
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return found && write_file(report, utf8(text)) ? 0 : 1;
}

// The member application as the installer starts it: it notes that it ran, and where.
int started() {
    std::string note = utf8(GetCommandLineW());
    note += "\n";
    return write_file(L"started.txt", note) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> args = arguments(argc, argv);
    if (args.empty()) {
        return started();
    }
    if (args.size() == 3 && args[0] == L"windows") {
        return describe_windows(args);
    }
    if (args.size() == 4 && args[0] == L"click") {
        return click(args, true);
    }
    if (args.size() == 4 && args[0] == L"point") {
        return click(args, false);
    }
    if (args.size() == 2 && args[0] == L"close") {
        return close_window(args);
    }
    if (args.size() >= 2 && args[0] == L"keys") {
        return type_keys(args);
    }
    if (args.size() == 2 && args[0] == L"minimize") {
        return minimize(args);
    }
    if (args.size() >= 2 && args[0] == L"hold") {
        return hold(args);
    }
    if (args.size() == 2 && args[0] == L"clipboard-put") {
        return clipboard_put(args[1]);
    }
    if (args.size() == 2 && args[0] == L"clipboard-get") {
        return clipboard_get(args[1]);
    }
    if (args.size() == 3 && args[0] == L"answer-box") {
        return answer_box(args);
    }
    if (args.size() == 3 && args[0] == L"exe-facts") {
        return exe_facts(args);
    }
    return 64;
}
