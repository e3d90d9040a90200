#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zv {
namespace {

// Division rounding towards negative infinity, as the placement rule asks.
int floor_half(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

}  // namespace

DisplayScale DisplayScale::from_toolkit_scaling(double pixels_per_point) {
    return DisplayScale(static_cast<int>(std::lround(pixels_per_point * 72.0)));
}

int DisplayScale::px(int pixels) const {
    if (pixels == 0) {
        return 0;
    }
    const long scaled = std::lround(static_cast<double>(pixels) * dpi_ / BASE_DPI);
    if (scaled == 0) {
        return pixels > 0 ? 1 : -1;
    }
    return static_cast<int>(scaled);
}

HeaderStack header_stack(const DisplayScale& scale, int label_linespace, int title_linespace,
                         int badge_linespace) {
    HeaderStack stack;
    stack.badge_height = badge_linespace + scale.px(5);
    const int height =
        label_linespace + scale.px(1) + title_linespace + scale.px(5) + stack.badge_height;
    stack.top = std::max(scale.px(8), (scale.px(HEADER_HEIGHT) - height) / 2);
    stack.label_top = stack.top + scale.px(8);
    stack.title_top = stack.top + label_linespace + scale.px(1);
    stack.badge_top = stack.title_top + title_linespace + scale.px(5);
    return stack;
}

std::vector<BadgeBox> badge_boxes(const DisplayScale& scale, const std::vector<int>& text_widths) {
    std::vector<BadgeBox> boxes;
    int x = scale.px(HEADER_TEXT_LEFT);
    for (int text_width : text_widths) {
        const BadgeBox box{x, text_width + scale.px(18)};
        boxes.push_back(box);
        x += box.width + scale.px(7);
    }
    return boxes;
}

LogoSampling logo_sampling(const DisplayScale& scale) {
    // 60 pixels at 96 DPI from a 120-pixel image: 120 * dpi / 192.
    const int divisor = std::gcd(scale.dpi(), 2 * DisplayScale::BASE_DPI);
    return {scale.dpi() / divisor, 2 * DisplayScale::BASE_DPI / divisor};
}

int centred_position(int owner_origin, int owner_size, int dialog_size) {
    return std::max(0, owner_origin + floor_half(owner_size - dialog_size));
}

int centred_in_area(int area_origin, int area_size, int size) {
    return area_origin + std::max(0, floor_half(area_size - size));
}

}  // namespace zv
