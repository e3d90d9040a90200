#include <windows.h>

#include "ui/screen.h"

namespace zv {

std::optional<ScreenArea> work_area_at_pointer() {
    POINT pointer{};
    if (!GetCursorPos(&pointer)) {
        return std::nullopt;
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        return std::nullopt;
    }
    const RECT& work = monitor.rcWork;
    return ScreenArea{work.left, work.top, work.right - work.left, work.bottom - work.top};
}

}  // namespace zv
