#include "ui/layout.h"

#include <algorithm>

namespace zv {
namespace {

// Division rounding towards negative infinity, as the placement rule asks.
int floor_half(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

}  // namespace

HeaderStack header_stack(int label_linespace, int title_linespace, int badge_linespace) {
    HeaderStack stack;
    stack.badge_height = badge_linespace + 5;
    const int height = label_linespace + 1 + title_linespace + 5 + stack.badge_height;
    stack.top = std::max(8, (HEADER_HEIGHT - height) / 2);
    stack.label_top = stack.top + 8;
    stack.title_top = stack.top + label_linespace + 1;
    stack.badge_top = stack.title_top + title_linespace + 5;
    return stack;
}

std::vector<BadgeBox> badge_boxes(const std::vector<int>& text_widths) {
    std::vector<BadgeBox> boxes;
    int x = HEADER_TEXT_LEFT;
    for (int text_width : text_widths) {
        const BadgeBox box{x, text_width + 18};
        boxes.push_back(box);
        x += box.width + 7;
    }
    return boxes;
}

int centred_position(int owner_origin, int owner_size, int dialog_size) {
    return std::max(0, owner_origin + floor_half(owner_size - dialog_size));
}

}  // namespace zv
