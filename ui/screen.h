// Where on the screen a new window belongs.
#pragma once

#include <optional>

namespace zv {

// A rectangle of the screen, in the screen's pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The work area (the monitor without the taskbar) of the monitor that holds the mouse pointer;
// nothing where the system does not tell monitors apart, and then the toolkit's screen is the
// area.
std::optional<ScreenArea> work_area_at_pointer();

}  // namespace zv
