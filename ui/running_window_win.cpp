#include <windows.h>

#include "install/identity.h"
#include "system/instance_lock.h"
#include "system/windows_support.h"
#include "ui/running_window.h"

namespace zv {
namespace {

struct Search {
    std::wstring title;
    DWORD own_process = 0;
    HWND found = nullptr;
};

// The installer's main window: a Tk top-level window with the product's title and no owner (its
// questions have the main window as owner), in another process.
BOOL CALLBACK consider(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t class_name[32] = {};
    wchar_t title[64] = {};
    GetClassNameW(window, class_name, 32);
    GetWindowTextW(window, title, 64);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (std::wstring_view(class_name) == L"TkTopLevel" && search->title == title &&
        GetWindow(window, GW_OWNER) == nullptr && IsWindowVisible(window) &&
        process != search->own_process) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool bring_running_window_to_front(const InstanceLock&) {
    Search search{widen(PRODUCT_NAME), GetCurrentProcessId(), nullptr};
    for (int waited = 0; waited < 10000; waited += 100) {
        EnumWindows(consider, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            if (IsIconic(search.found)) {
                ShowWindow(search.found, SW_RESTORE);
            }
            // The window's open question or box, if any, else the window itself.
            SetForegroundWindow(GetLastActivePopup(search.found));
            return true;
        }
        Sleep(100);
    }
    return false;
}

}  // namespace zv
