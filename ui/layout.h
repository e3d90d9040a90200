// The arithmetic behind the window's measured layout: the display's scale, the header's text stack
// and badges, the logo's size, and the placement of windows.
#pragma once

#include <string>
#include <vector>

namespace zv {

// Sizes and paddings of the layout are pixels at 96 DPI; on a display of another resolution each
// is drawn that much larger or smaller, as the text is (font sizes are points, which the toolkit
// turns into pixels at the display's resolution).
class DisplayScale {
  public:
    // The resolution the layout's pixel sizes are given for.
    static constexpr int BASE_DPI = 96;

    explicit DisplayScale(int dpi = BASE_DPI) : dpi_(dpi > 0 ? dpi : BASE_DPI) {}
    // The resolution that the toolkit's points-to-pixels factor stands for, as a whole number of
    // dots per inch (the toolkit derives the factor from the screen's size in whole millimetres,
    // which blurs it slightly).
    static DisplayScale from_toolkit_scaling(double pixels_per_point);

    int dpi() const { return dpi_; }
    double factor() const { return static_cast<double>(dpi_) / BASE_DPI; }
    // A size of *pixels* at 96 DPI on this display: rounded to the nearest pixel, halves away
    // from zero; a size that is not zero never vanishes.
    int px(int pixels) const;
    // The same as text, for the toolkit's options.
    std::string text(int pixels) const { return std::to_string(px(pixels)); }
    // Two sizes as one option value ("before after"), for paddings that differ on both sides.
    std::string text(int before, int after) const { return text(before) + " " + text(after); }

  private:
    int dpi_;
};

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
HeaderStack header_stack(const DisplayScale& scale, int label_linespace, int title_linespace,
                         int badge_linespace);

// One badge rectangle: its left edge and its width.
struct BadgeBox {
    int x = 0;
    int width = 0;
};
// The badges from left to right, given their texts' widths: each 18 pixels wider than its text,
// 7 pixels apart, the first at the text stack's left edge.
std::vector<BadgeBox> badge_boxes(const DisplayScale& scale, const std::vector<int>& text_widths);

// How the header draws the logo image: enlarged by *zoom*, then only every *subsample*-th pixel
// kept, so that the 120-pixel image stands 60 pixels high at 96 DPI and as much larger as the
// display's scale. Whole pixels only: no colour is invented.
struct LogoSampling {
    int zoom = 1;
    int subsample = 2;
};
LogoSampling logo_sampling(const DisplayScale& scale);

// Where a dialog of *dialog_size* goes so that it is centred over an owner whose inner area
// starts at *owner_origin* and is *owner_size* long, rounded down and never negative (one axis).
int centred_position(int owner_origin, int owner_size, int dialog_size);

// Where a window of *size* goes so that it is centred in an area of the screen that starts at
// *area_origin* and is *area_size* long, rounded down; a window larger than the area starts at
// the area's start (one axis). Areas left of or above the main monitor have negative origins.
int centred_in_area(int area_origin, int area_size, int size);

}  // namespace zv
