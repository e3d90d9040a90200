// The window's look, read back from the real widgets, and the arithmetic behind it.
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "install/identity.h"
#include "ui/window_driver.h"

namespace zv::test {
namespace {

std::vector<double> coords(TclInterpreter& tcl, const std::string& item) {
    std::istringstream text(tcl.call({widgets::HEADER, "coords", item}));
    std::vector<double> values;
    for (double value = 0; text >> value;) {
        values.push_back(value);
    }
    return values;
}

std::vector<std::string> items(TclInterpreter& tcl, const std::string& tag) {
    std::istringstream text(tcl.call({widgets::HEADER, "find", "withtag", tag}));
    std::vector<std::string> found;
    for (std::string id; text >> id;) {
        found.push_back(id);
    }
    return found;
}

// A widget's edges in the main window's coordinates.
struct Box {
    int left, top, right, bottom;
};
Box box_of(TclInterpreter& tcl, const std::string& widget) {
    const int x = number(tcl, {"winfo", "rootx", widget}) - number(tcl, {"winfo", "rootx", "."});
    const int y = number(tcl, {"winfo", "rooty", widget}) - number(tcl, {"winfo", "rooty", "."});
    return {x, y, x + number(tcl, {"winfo", "width", widget}),
            y + number(tcl, {"winfo", "height", widget})};
}

int linespace(TclInterpreter& tcl, const std::string& font) {
    return number(tcl, {"font", "metrics", font, "-linespace"});
}

TEST(HeaderArithmetic, CentresTheTextStackButKeepsItEightPixelsFromTheTop) {
    struct Case {
        int label, title, badge;
        HeaderStack expected;  // top, label_top, title_top, badge_top, badge_height
    };
    const Case cases[] = {
        {17, 38, 13, {12, 20, 30, 73, 18}},  // stack of 79: (104 - 79) / 2 = 12
        {16, 33, 12, {16, 24, 33, 71, 17}},  // stack of 72
        {16, 33, 13, {15, 23, 32, 70, 18}},  // stack of 73: half a pixel is dropped
        {30, 60, 20, {8, 16, 39, 104, 25}},  // taller than the header: pinned at 8
    };
    for (const Case& c : cases) {
        const HeaderStack stack = header_stack(DisplayScale(), c.label, c.title, c.badge);
        EXPECT_EQ(stack.top, c.expected.top) << c.label << "/" << c.title << "/" << c.badge;
        EXPECT_EQ(stack.label_top, c.expected.label_top);
        EXPECT_EQ(stack.title_top, c.expected.title_top);
        EXPECT_EQ(stack.badge_top, c.expected.badge_top);
        EXPECT_EQ(stack.badge_height, c.expected.badge_height);
    }
}

TEST(DisplayScale, TurnsTheToolkitsFactorIntoWholeDotsPerInchAndScalesSizesFromThem) {
    // Tk derives its points-to-pixels factor from the screen's size in whole millimetres: the
    // factors of X servers of 96, 100 and 144 DPI and of Windows at 120 and 192 DPI.
    const std::pair<double, int> factors[] = {{1.3320222877745, 96},  {1.3894017094017, 100},
                                              {1.9980334316617, 144}, {1.6662239, 120},
                                              {2.6719, 192},          {0.0, 96}};
    for (const auto& [factor, dpi] : factors) {
        EXPECT_EQ(DisplayScale::from_toolkit_scaling(factor).dpi(), dpi) << factor;
    }
    struct Case {
        int dpi, pixels, scaled;
    };
    const Case cases[] = {
        {96, 760, 760},  {96, 1, 1},  {144, 760, 1140}, {144, 1, 2},  // a half rounds up
        {144, 5, 8},     {144, 0, 0}, {120, 1, 1},      {120, 2, 3},  // 1.25, 2.5
        {192, 305, 610}, {72, 1, 1},                                  // never vanishes
        {144, -3, -5}};
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayScale(c.dpi).px(c.pixels), c.scaled) << c.dpi << " " << c.pixels;
    }
    EXPECT_EQ(DisplayScale(144).text(14, 10), "21 15");
}

TEST(HeaderArithmetic, AtAnotherResolutionEveryFixedPartGrowsWithTheFonts) {
    // At 144 DPI: header 156, stack gaps 2 and 8, badge padding 8, top at least 12.
    const HeaderStack stack = header_stack(DisplayScale(144), 25, 57, 19);
    EXPECT_EQ(stack.badge_height, 19 + 8);
    EXPECT_EQ(stack.top, (156 - (25 + 2 + 57 + 8 + 27)) / 2);
    EXPECT_EQ(stack.label_top, stack.top + 12);
    EXPECT_EQ(stack.title_top, stack.top + 25 + 2);
    EXPECT_EQ(stack.badge_top, stack.title_top + 57 + 8);
    EXPECT_EQ(header_stack(DisplayScale(144), 60, 100, 40).top, 12);
    const std::vector<BadgeBox> boxes = badge_boxes(DisplayScale(144), {30, 60});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].x, 192);
    EXPECT_EQ(boxes[0].width, 30 + 27);
    EXPECT_EQ(boxes[1].x, 192 + 57 + 11);  // 7 * 1.5 rounds to 11
}

TEST(LogoSampling, DrawsTheLogoSixtyPixelsHighAt96DpiAndAsMuchLargerAsTheDisplay) {
    struct Case {
        int dpi, zoom, subsample;
    };
    // 120 * zoom / subsample: 60, 75, 90, 120 and 63.2 (drawn 64) pixels. The image is enlarged
    // whole before it is sampled, so the zoom stays small: at 101 DPI the exact 101 / 192 would
    // hold a picture of 12120 by 12120 pixels (half a gigabyte) for a moment.
    const Case cases[] = {{96, 1, 2}, {120, 5, 8}, {144, 3, 4}, {192, 1, 1}, {101, 10, 19}};
    for (const Case& c : cases) {
        const LogoSampling sampling = logo_sampling(DisplayScale(c.dpi));
        EXPECT_EQ(sampling.zoom, c.zoom) << c.dpi;
        EXPECT_EQ(sampling.subsample, c.subsample) << c.dpi;
    }
}

TEST(WindowPlacement, CentresInTheAreaRoundingDownAndNeverStartsBeforeIt) {
    struct Case {
        int origin, area, size, expected;
    };
    const Case cases[] = {
        {0, 1280, 760, 260},         // the main monitor
        {0, 1024, 501, 261},         // half a pixel is dropped
        {-1920, 1920, 1140, -1530},  // a monitor left of the main one
        {1280, 1366, 1520, 1280},    // larger than its monitor: at the monitor's start
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centred_in_area(c.origin, c.area, c.size), c.expected)
            << c.origin << " " << c.area << " " << c.size;
    }
}

TEST(HeaderArithmetic, BadgesAreEighteenPixelsWiderThanTheirTextsAndSevenApart) {
    const std::vector<BadgeBox> boxes = badge_boxes(DisplayScale(), {20, 40, 100});
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].x, 128);
    EXPECT_EQ(boxes[0].width, 38);
    EXPECT_EQ(boxes[1].x, 173);
    EXPECT_EQ(boxes[1].width, 58);
    EXPECT_EQ(boxes[2].x, 238);
    EXPECT_EQ(boxes[2].width, 118);
}

TEST(DialogPlacement, CentresRoundingDownAndNeverLeavesTheScreen) {
    struct Case {
        int origin, owner, dialog, expected;
    };
    const Case cases[] = {
        {0, 760, 380, 190},    // exactly centred
        {100, 760, 381, 289},  // half a pixel is dropped
        {500, 300, 401, 449},  // a negative half rounds down, not towards zero
        {0, 760, 900, 0},      // wider than the window at the screen's edge
        {50, 300, 401, 0},     // one pixel off the screen becomes 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centred_position(c.origin, c.owner, c.dialog), c.expected)
            << c.origin << " " << c.owner << " " << c.dialog;
    }
}

TEST(FolderText, StandsForTheFolderInNormalFormWithTheHomeFolderExpanded) {
    Sandbox sandbox;
    const std::string home = sandbox.path("home");
    const std::pair<std::string, std::string> cases[] = {
        {"", "."},
        {"~", home},
        {"~/Apps/Zorvik Velnor/", home + "/Apps/Zorvik Velnor"},
        {"~other/Zorvik Velnor", "~other/Zorvik Velnor"},
        {"/opt//zorvik/./Zorvik Velnor", "/opt/zorvik/Zorvik Velnor"},
        {"relative/../Zorvik Velnor", "relative/../Zorvik Velnor"},
        {"a [exit] $b \"c\"", "a [exit] $b \"c\""},
    };
    for (const auto& [text, folder] : cases) {
        EXPECT_EQ(folder_from_text(text), folder) << text;
    }
}

class WindowLayout : public WindowTest {};

// Every size and padding is the design's pixel value at 96 DPI, and half as large again at 144
// DPI (px()), where the fonts grow as much.
TEST_F(WindowLayout, MatchesTheDesignAtRest) {
    open_window();
    TclInterpreter& t = tcl();
    const int W = px(760);
    const int H = px(500);

    // The window: fixed size, branded background.
    EXPECT_EQ(t.call({"wm", "title", "."}), "Zorvik Velnor");
    EXPECT_EQ(number(t, {"winfo", "width", "."}), W);
    EXPECT_EQ(number(t, {"winfo", "height", "."}), H);
    EXPECT_EQ(t.call({"wm", "resizable", "."}), "0 0");
    EXPECT_EQ(t.call({"wm", "minsize", "."}), std::to_string(W) + " " + std::to_string(H));
    EXPECT_EQ(t.call({".", "cget", "-background"}), "#f4f8fb");

    // The header: 104 pixels inside a one-pixel line, across the wrapper's inner width.
    const Box header = box_of(t, widgets::HEADER);
    EXPECT_EQ(header.left, px(18));
    EXPECT_EQ(header.top, px(16));
    EXPECT_EQ(header.right, W - px(18));
    EXPECT_EQ(t.call({widgets::HEADER, "cget", "-height"}), std::to_string(px(104)));
    EXPECT_EQ(header.bottom - header.top, px(104) + 2 * px(1));
    EXPECT_EQ(t.call({widgets::HEADER, "cget", "-highlightthickness"}), std::to_string(px(1)));
    EXPECT_EQ(t.call({widgets::HEADER, "cget", "-highlightbackground"}), "#c9d8e6");
    EXPECT_EQ(t.call({widgets::HEADER, "cget", "-background"}), "#ffffff");

    // The logo at half size, 60 pixels high, at (24, 22).
    const std::vector<std::string> logo = items(t, "logo");
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_EQ(t.call({widgets::HEADER, "type", logo[0]}), "image");
    EXPECT_EQ(coords(t, logo[0]), (std::vector<double>{double(px(24)), double(px(22))}));
    const std::string image = t.call({widgets::HEADER, "itemcget", logo[0], "-image"});
    EXPECT_EQ(t.call({"image", "width", image}), std::to_string(px(60)));
    EXPECT_EQ(t.call({"image", "height", image}), std::to_string(px(60)));
    // Each of its pixels is the image's pixel nearest to it, so the logo is as sharp as its size
    // allows (not a smaller copy blown up into blocks, nor a single pixel of it).
    const int source_size = number(t, {"image", "width", "zv_logo"});
    const int drawn_size = number(t, {"image", "width", image});
    int unlike = 0;
    for (int y = 0; y < drawn_size; ++y) {
        for (int x = 0; x < drawn_size; ++x) {
            const std::string nearest =
                t.call({"zv_logo", "get", std::to_string(x * source_size / drawn_size),
                        std::to_string(y * source_size / drawn_size)});
            unlike += t.call({image, "get", std::to_string(x), std::to_string(y)}) != nearest;
        }
    }
    EXPECT_EQ(unlike, 0) << "of " << drawn_size * drawn_size << " pixels of the drawn logo";

    // The text stack, measured with the fonts that the window really got.
    const std::string label_font = "{Inter} 10";
    const std::string title_font = "{Space Grotesk} 22 bold";
    const std::string badge_font = "{Inter} 8";
    const int label_h = linespace(t, label_font);
    const int title_h = linespace(t, title_font);
    const int badge_h = linespace(t, badge_font) + px(5);
    const int top = std::max(px(8), (px(104) - (label_h + px(1) + title_h + px(5) + badge_h)) / 2);
    const int title_top = top + label_h + px(1);
    const int badge_top = title_top + title_h + px(5);
    const double text_left = px(128);
    EXPECT_EQ(coords(t, "label"), (std::vector<double>{text_left, double(top + px(8))}));
    EXPECT_EQ(t.call({widgets::HEADER, "itemcget", "label", "-text"}), "INSTALLATION");
    EXPECT_EQ(t.call({widgets::HEADER, "itemcget", "label", "-fill"}), "#16a6b1");
    EXPECT_EQ(coords(t, "title"), (std::vector<double>{text_left, double(title_top)}));
    EXPECT_EQ(t.call({widgets::HEADER, "itemcget", "title", "-text"}), "ZORVIK VELNOR");
    EXPECT_EQ(t.call({widgets::HEADER, "itemcget", "title", "-font"}), title_font);

    // The badges: measured widths + 18, 7 pixels apart, texts inset by (9, 2).
    const std::vector<std::string> boxes = items(t, "badge_box");
    const std::vector<std::string> texts = items(t, "badge_text");
    const std::vector<std::string> badges = {"Quor", "Kelvane", "6 Zorvik Indicators"};
    ASSERT_EQ(boxes.size(), badges.size());
    ASSERT_EQ(texts.size(), badges.size());
    double x = text_left;
    for (std::size_t i = 0; i < badges.size(); ++i) {
        const double width = number(t, {"font", "measure", badge_font, badges[i]}) + px(18);
        EXPECT_EQ(coords(t, boxes[i]), (std::vector<double>{x, double(badge_top), x + width,
                                                            double(badge_top + badge_h)}))
            << badges[i];
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", boxes[i], "-fill"}), "#eef3f7");
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", boxes[i], "-outline"}), "");
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", texts[i], "-text"}), badges[i]);
        EXPECT_EQ(coords(t, texts[i]), (std::vector<double>{x + px(9), double(badge_top + px(2))}));
        x += width + px(7);
    }

    // The body: 14 pixels below the header, the left panel 305 wide, 12 pixels before the right
    // panel, which takes the rest.
    const Box left = box_of(t, widgets::LEFT_PANEL);
    const Box right = box_of(t, widgets::RIGHT_PANEL);
    EXPECT_EQ(left.left, px(18));
    EXPECT_EQ(left.top, header.bottom + px(14));
    EXPECT_EQ(left.right - left.left, px(305));
    EXPECT_EQ(right.left, left.right + px(12));
    EXPECT_EQ(right.right, W - px(18));
    EXPECT_EQ(right.top, left.top);
    EXPECT_EQ(right.bottom, left.bottom);
    for (const char* panel : {widgets::LEFT_PANEL, widgets::RIGHT_PANEL}) {
        EXPECT_EQ(t.call({panel, "cget", "-background"}), "#ffffff");
        EXPECT_EQ(t.call({panel, "cget", "-highlightthickness"}), std::to_string(px(1)));
        EXPECT_EQ(t.call({panel, "cget", "-highlightbackground"}), "#c9d8e6");
    }

    // The left panel's texts.
    const std::string l = widgets::LEFT_PANEL;
    const int border = px(1);
    EXPECT_EQ(t.call({l + ".title", "cget", "-text"}), "Included Suite");
    EXPECT_EQ(box_of(t, l + ".title").top, left.top + border + px(14));
    EXPECT_EQ(t.call({l + ".subtitle", "cget", "-text"}), "Prepared for your Zorvik workflow");
    EXPECT_EQ(box_of(t, l + ".subtitle").left, left.left + border + px(16));
    EXPECT_EQ(box_of(t, l + ".row1").top, box_of(t, l + ".subtitle").bottom + px(7) + px(2));
    const char* rows[] = {"Zorvik Quor Trading Cockpit", "Zorvik Kelvane",
                          "6x Proprietary Indicators", "Desktop & Start Menu"};
    for (int i = 0; i < 4; ++i) {
        const std::string row = l + ".row" + std::to_string(i + 1);
        EXPECT_EQ(t.call({row + ".mark", "cget", "-text"}), "✓");
        EXPECT_EQ(t.call({row + ".mark", "cget", "-background"}), "#e7fbfd");
        EXPECT_EQ(t.call({row + ".text", "cget", "-text"}), rows[i]);
        EXPECT_EQ(box_of(t, row).left, left.left + border + px(16));
        EXPECT_EQ(box_of(t, row + ".text").left, box_of(t, row + ".mark").right + px(8));
        if (i > 0) {
            const std::string above = l + ".row" + std::to_string(i);
            EXPECT_EQ(box_of(t, row).top, box_of(t, above).bottom + 2 * px(2));
        }
    }
    EXPECT_EQ(t.call({l + ".requirement", "cget", "-text"}),
              "Zorvik Velnor requires Windows 10 or newer, 64-bit.");
    EXPECT_EQ(t.call({l + ".requirement", "cget", "-wraplength"}), std::to_string(px(255)));
    EXPECT_EQ(box_of(t, l + ".requirement").bottom, left.bottom - border - px(12));
    EXPECT_EQ(box_of(t, l + ".requirement").left, left.left + border + px(16));

    // The right panel: folder, options, the idle divider in place of the bar, the status.
    const std::string r = widgets::RIGHT_PANEL;
    EXPECT_EQ(t.call({r + ".title", "cget", "-text"}), "Installation folder");
    EXPECT_EQ(box_of(t, r + ".title").top, right.top + border + px(14));
    EXPECT_EQ(box_of(t, r + ".folder").top, box_of(t, r + ".title").bottom + px(4));
    EXPECT_EQ(t.call({widgets::FOLDER_ENTRY, "get"}), default_folder());
    const Box entry = box_of(t, widgets::FOLDER_ENTRY);
    EXPECT_EQ(entry.left, right.left + border + px(16));
    EXPECT_EQ(entry.bottom - entry.top,
              number(t, {"winfo", "reqheight", widgets::FOLDER_ENTRY}) + 2 * px(6));
    EXPECT_EQ(t.call({widgets::FOLDER_ENTRY, "cget", "-highlightthickness"}),
              std::to_string(px(1)));
    EXPECT_EQ(t.call({widgets::BROWSE, "cget", "-text"}), "Browse");
    EXPECT_EQ(t.call({widgets::BROWSE, "cget", "-padx"}), std::to_string(px(14)));
    const Box browse = box_of(t, widgets::BROWSE);
    EXPECT_EQ(browse.left, entry.right + px(8));
    EXPECT_EQ(browse.right, right.right - border - px(16));
    EXPECT_EQ(browse.bottom - browse.top,
              number(t, {"winfo", "reqheight", widgets::BROWSE}) + 2 * px(5));
    const std::pair<const char*, const char*> options[] = {
        {widgets::DESKTOP_OPTION, "Create Desktop shortcuts"},
        {widgets::START_MENU_OPTION, "Create Start Menu shortcuts"},
        {widgets::OPEN_AFTER_OPTION, "Open Kelvane after install"}};
    int option_top = box_of(t, r + ".folder").bottom + px(11) + px(1);
    for (const auto& [option, text] : options) {
        EXPECT_EQ(t.call({option, "cget", "-text"}), text);
        EXPECT_EQ(t.get_var(t.call({option, "cget", "-variable"})), "1") << text;
        EXPECT_EQ(t.call({option, "cget", "-selectcolor"}), "#e7fbfd");
        EXPECT_EQ(box_of(t, option).left, right.left + border + px(16)) << text;
        EXPECT_EQ(box_of(t, option).top, option_top) << text;
        option_top = box_of(t, option).bottom + 2 * px(1);
    }
    const Box area = box_of(t, widgets::PROGRESS_AREA);
    EXPECT_EQ(area.top, box_of(t, r + ".options").bottom + px(3) + px(14));
    EXPECT_EQ(area.left, right.left + border + px(16));
    EXPECT_EQ(area.right, right.right - border - px(16));
    EXPECT_EQ(t.call({"winfo", "ismapped", widgets::IDLE_DIVIDER}), "1");
    EXPECT_EQ(number(t, {"winfo", "height", widgets::IDLE_DIVIDER}), px(1));
    EXPECT_EQ(number(t, {"winfo", "width", widgets::IDLE_DIVIDER}), area.right - area.left);
    EXPECT_EQ(t.call({widgets::IDLE_DIVIDER, "cget", "-background"}), "#d9e4ee");
    EXPECT_EQ(t.call({"winfo", "ismapped", widgets::PROGRESS_BAR}), "0");
    EXPECT_EQ(t.call({widgets::PROGRESS_BAR, "cget", "-maximum"}), "100");
    EXPECT_EQ(t.call({widgets::STATUS, "cget", "-text"}), "Ready to install.");
    EXPECT_EQ(box_of(t, widgets::STATUS).top, area.bottom + px(4));
    EXPECT_EQ(box_of(t, widgets::STATUS).left, area.left);

    // The themed progress bar's style.
    EXPECT_EQ(t.call({"ttk::style", "theme", "use"}), "clam");
    const std::pair<const char*, std::string_view> style[] = {{"-troughcolor", "#dfeaf3"},
                                                              {"-background", "#16a6b1"},
                                                              {"-bordercolor", "#c9d8e6"},
                                                              {"-lightcolor", "#23e3ee"},
                                                              {"-darkcolor", "#16a6b1"}};
    for (const auto& [option, colour] : style) {
        EXPECT_EQ(t.call({"ttk::style", "lookup", "Zorvik.Horizontal.TProgressbar", option}),
                  colour)
            << option;
    }

    // The footer: version at the left, Install 10 pixels left of Cancel at the right.
    const std::string footer = widgets::FOOTER;
    EXPECT_EQ(t.call({footer + ".version", "cget", "-text"}), "v1.0.0");
    EXPECT_EQ(box_of(t, footer + ".version").left, px(18) + px(2));
    const Box install = box_of(t, widgets::INSTALL);
    const Box cancel = box_of(t, widgets::CANCEL);
    EXPECT_EQ(t.call({widgets::INSTALL, "cget", "-text"}), "Install");
    EXPECT_EQ(t.call({widgets::INSTALL, "cget", "-background"}), "#16a6b1");
    EXPECT_EQ(t.call({widgets::CANCEL, "cget", "-text"}), "Cancel");
    const std::pair<const char*, std::pair<int, int>> paddings[] = {{widgets::INSTALL, {32, 6}},
                                                                    {widgets::CANCEL, {20, 6}}};
    for (const auto& [button, padding] : paddings) {
        EXPECT_EQ(t.call({button, "cget", "-padx"}), std::to_string(px(padding.first)));
        EXPECT_EQ(t.call({button, "cget", "-pady"}), std::to_string(px(padding.second)));
    }
    EXPECT_EQ(install.right + px(10), cancel.left);
    EXPECT_EQ(cancel.right, W - px(18));
    EXPECT_EQ(box_of(t, footer).top, left.bottom + px(10) + px(2));
    EXPECT_LE(box_of(t, footer).bottom, H - px(16));

    save_screenshot(t, "window-at-rest-" + std::to_string(test_dpi()) + "dpi.png");
}

// Nothing is cut off: every label, button and check box has at least the room its text asks
// for, and everything drawn in the header lies inside it.
TEST_F(WindowLayout, EveryTextHasTheRoomItAsksFor) {
    open_window();
    TclInterpreter& t = tcl();
    std::vector<std::string> pending = {"."};
    int checked = 0;
    while (!pending.empty()) {
        const std::string widget = pending.back();
        pending.pop_back();
        std::istringstream children(t.call({"winfo", "children", widget}));
        for (std::string child; children >> child;) {
            pending.push_back(child);
        }
        const std::string kind = t.call({"winfo", "class", widget});
        if ((kind != "Label" && kind != "Button" && kind != "Checkbutton") ||
            t.call({"winfo", "ismapped", widget}) != "1") {
            continue;
        }
        EXPECT_GE(number(t, {"winfo", "width", widget}), number(t, {"winfo", "reqwidth", widget}))
            << widget;
        EXPECT_GE(number(t, {"winfo", "height", widget}), number(t, {"winfo", "reqheight", widget}))
            << widget;
        // Inside the window.
        const Box box = box_of(t, widget);
        EXPECT_GE(box.left, 0) << widget;
        EXPECT_LE(box.right, px(760)) << widget;
        EXPECT_LE(box.bottom, px(500)) << widget;
        ++checked;
    }
    EXPECT_GT(checked, 15);

    std::istringstream all(t.call({widgets::HEADER, "bbox", "all"}));
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    all >> x1 >> y1 >> x2 >> y2;
    EXPECT_GE(y1, px(1));
    EXPECT_LE(y2, px(1) + px(104));
    EXPECT_LE(x2, number(t, {"winfo", "width", widgets::HEADER}));
}

TEST_F(WindowLayout, WithoutAReadableLogoTheHeaderShowsTheWord) {
    const std::string logo = resources_ + "/" + std::string(LOGO_PNG_NAME);
    for (bool damaged : {false, true}) {
        if (damaged) {
            write_file(logo, "not a picture");
        } else {
            std::filesystem::remove(logo);
        }
        open_window();
        TclInterpreter& t = tcl();
        const std::vector<std::string> word = items(t, "logo");
        ASSERT_EQ(word.size(), 1u);
        EXPECT_EQ(t.call({widgets::HEADER, "type", word[0]}), "text");
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", word[0], "-text"}), "Zorvik");
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", word[0], "-fill"}), "#16a6b1");
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", word[0], "-anchor"}), "nw");
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", word[0], "-font"}),
                  "{Space Grotesk} 24 bold");
        EXPECT_EQ(coords(t, word[0]), (std::vector<double>{double(px(24)), double(px(34))}));
        // The rest of the header is as it always is.
        EXPECT_EQ(coords(t, "title")[0], px(128));
        EXPECT_EQ(items(t, "badge_box").size(), 3u);
        installer_.reset();
    }
}

}  // namespace
}  // namespace zv::test
