// The arithmetic behind the window's measured layout: the header's text stack and badges, and
// the placement of a dialog over the window.
#pragma once

#include <vector>

namespace zv {

inline constexpr int HEADER_HEIGHT = 104;
inline constexpr int HEADER_TEXT_LEFT = 128;

// Vertical positions in the header, from the line spacings of its three fonts.
struct HeaderStack {
    int top = 0;           // the larger of 8 and the stack centred in the header
    int label_top = 0;     // "INSTALLATION", eight pixels below the stack's top
    int title_top = 0;     // the product name
    int badge_top = 0;     // the badges' rectangles
    int badge_height = 0;  // the badge font's line spacing + 5
};
HeaderStack header_stack(int label_linespace, int title_linespace, int badge_linespace);

// One badge rectangle: its left edge and its width.
struct BadgeBox {
    int x = 0;
    int width = 0;
};
// The badges from left to right, given their texts' widths: each 18 pixels wider than its text,
// 7 pixels apart, the first at the text stack's left edge.
std::vector<BadgeBox> badge_boxes(const std::vector<int>& text_widths);

// Where a dialog of *dialog_size* goes so that it is centred over an owner whose inner area
// starts at *owner_origin* and is *owner_size* long, rounded down and never negative (one axis).
int centred_position(int owner_origin, int owner_size, int dialog_size);

}  // namespace zv
