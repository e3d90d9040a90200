// The window's look, read back from the real widgets, and the arithmetic behind it.
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "install/identity.h"
#include "ui/theme.h"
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
        const HeaderStack stack = header_stack(c.label, c.title, c.badge);
        EXPECT_EQ(stack.top, c.expected.top) << c.label << "/" << c.title << "/" << c.badge;
        EXPECT_EQ(stack.label_top, c.expected.label_top);
        EXPECT_EQ(stack.title_top, c.expected.title_top);
        EXPECT_EQ(stack.badge_top, c.expected.badge_top);
        EXPECT_EQ(stack.badge_height, c.expected.badge_height);
    }
}

TEST(HeaderArithmetic, BadgesAreEighteenPixelsWiderThanTheirTextsAndSevenApart) {
    const std::vector<BadgeBox> boxes = badge_boxes({20, 40, 100});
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

TEST_F(WindowLayout, MatchesTheDesignAtRest) {
    open_window();
    TclInterpreter& t = tcl();

    // The window: fixed size, branded background.
    EXPECT_EQ(t.call({"wm", "title", "."}), PRODUCT_NAME);
    EXPECT_EQ(number(t, {"winfo", "width", "."}), 760);
    EXPECT_EQ(number(t, {"winfo", "height", "."}), 500);
    EXPECT_EQ(t.call({"wm", "resizable", "."}), "0 0");
    EXPECT_EQ(t.call({"wm", "minsize", "."}), "760 500");
    EXPECT_EQ(t.call({".", "cget", "-background"}), ZORVIK_BG);

    // The header: 104 pixels inside a one-pixel line, across the wrapper's inner width.
    const Box header = box_of(t, widgets::HEADER);
    EXPECT_EQ(header.left, 18);
    EXPECT_EQ(header.top, 16);
    EXPECT_EQ(header.right, 760 - 18);
    EXPECT_EQ(t.call({widgets::HEADER, "cget", "-height"}), "104");
    EXPECT_EQ(header.bottom - header.top, 106);
    EXPECT_EQ(t.call({widgets::HEADER, "cget", "-highlightthickness"}), "1");
    EXPECT_EQ(t.call({widgets::HEADER, "cget", "-highlightbackground"}), ZORVIK_LINE);
    EXPECT_EQ(t.call({widgets::HEADER, "cget", "-background"}), ZORVIK_PANEL);

    // The logo at half size, 60 pixels high, at (24, 22).
    const std::vector<std::string> logo = items(t, "logo");
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_EQ(t.call({widgets::HEADER, "type", logo[0]}), "image");
    EXPECT_EQ(coords(t, logo[0]), (std::vector<double>{24, 22}));
    const std::string image = t.call({widgets::HEADER, "itemcget", logo[0], "-image"});
    EXPECT_EQ(t.call({"image", "width", image}), "60");
    EXPECT_EQ(t.call({"image", "height", image}), "60");

    // The text stack, measured with the fonts that the window really got.
    const std::string label_font = font_spec(ZORVIK_BODY_FONT, 10);
    const std::string title_font = font_spec(ZORVIK_TITLE_FONT, 22, true);
    const std::string badge_font = font_spec(ZORVIK_BODY_FONT, 8);
    const int label_h = linespace(t, label_font);
    const int title_h = linespace(t, title_font);
    const int badge_h = linespace(t, badge_font) + 5;
    const int top = std::max(8, (104 - (label_h + 1 + title_h + 5 + badge_h)) / 2);
    const int title_top = top + label_h + 1;
    const int badge_top = title_top + title_h + 5;
    EXPECT_EQ(coords(t, "label"), (std::vector<double>{128, double(top + 8)}));
    EXPECT_EQ(t.call({widgets::HEADER, "itemcget", "label", "-text"}), "INSTALLATION");
    EXPECT_EQ(t.call({widgets::HEADER, "itemcget", "label", "-fill"}), ZORVIK_CYAN_DARK);
    EXPECT_EQ(coords(t, "title"), (std::vector<double>{128, double(title_top)}));
    EXPECT_EQ(t.call({widgets::HEADER, "itemcget", "title", "-text"}), "ZORVIK VELNOR");
    EXPECT_EQ(t.call({widgets::HEADER, "itemcget", "title", "-font"}), title_font);

    // The badges: measured widths + 18, 7 pixels apart, texts inset by (9, 2).
    const std::vector<std::string> boxes = items(t, "badge_box");
    const std::vector<std::string> texts = items(t, "badge_text");
    const std::vector<std::string> badges = {"Quor", "Kelvane", "6 Zorvik Indicators"};
    ASSERT_EQ(boxes.size(), badges.size());
    ASSERT_EQ(texts.size(), badges.size());
    double x = 128;
    for (std::size_t i = 0; i < badges.size(); ++i) {
        const double width = number(t, {"font", "measure", badge_font, badges[i]}) + 18;
        EXPECT_EQ(coords(t, boxes[i]), (std::vector<double>{x, double(badge_top), x + width,
                                                            double(badge_top + badge_h)}))
            << badges[i];
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", boxes[i], "-fill"}), "#eef3f7");
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", boxes[i], "-outline"}), "");
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", texts[i], "-text"}), badges[i]);
        EXPECT_EQ(coords(t, texts[i]), (std::vector<double>{x + 9, double(badge_top + 2)}));
        x += width + 7;
    }

    // The body: 14 pixels below the header, the left panel 305 wide, 12 pixels before the right
    // panel, which takes the rest.
    const Box left = box_of(t, widgets::LEFT_PANEL);
    const Box right = box_of(t, widgets::RIGHT_PANEL);
    EXPECT_EQ(left.left, 18);
    EXPECT_EQ(left.top, header.bottom + 14);
    EXPECT_EQ(left.right - left.left, 305);
    EXPECT_EQ(right.left, left.right + 12);
    EXPECT_EQ(right.right, 760 - 18);
    EXPECT_EQ(right.top, left.top);
    EXPECT_EQ(right.bottom, left.bottom);
    for (const char* panel : {widgets::LEFT_PANEL, widgets::RIGHT_PANEL}) {
        EXPECT_EQ(t.call({panel, "cget", "-background"}), ZORVIK_PANEL);
        EXPECT_EQ(t.call({panel, "cget", "-highlightthickness"}), "1");
        EXPECT_EQ(t.call({panel, "cget", "-highlightbackground"}), ZORVIK_LINE);
    }

    // The left panel's texts.
    const std::string l = widgets::LEFT_PANEL;
    EXPECT_EQ(t.call({l + ".title", "cget", "-text"}), "Included Suite");
    EXPECT_EQ(t.call({l + ".subtitle", "cget", "-text"}), "Prepared for your Zorvik workflow");
    const char* rows[] = {"Zorvik Quor Trading Cockpit", "Zorvik Kelvane",
                          "6x Proprietary Indicators", "Desktop & Start Menu"};
    for (int i = 0; i < 4; ++i) {
        const std::string row = l + ".row" + std::to_string(i + 1);
        EXPECT_EQ(t.call({row + ".mark", "cget", "-text"}), "✓");
        EXPECT_EQ(t.call({row + ".mark", "cget", "-background"}), ZORVIK_SOFT_CYAN);
        EXPECT_EQ(t.call({row + ".text", "cget", "-text"}), rows[i]);
        EXPECT_EQ(box_of(t, row).left, left.left + 1 + 16);
    }
    EXPECT_EQ(t.call({l + ".requirement", "cget", "-text"}), OS_REQUIREMENT_TEXT);
    EXPECT_EQ(t.call({l + ".requirement", "cget", "-wraplength"}), "255");
    EXPECT_EQ(box_of(t, l + ".requirement").bottom, left.bottom - 1 - 12);

    // The right panel: folder, options, the idle divider in place of the bar, the status.
    EXPECT_EQ(t.call({std::string(widgets::RIGHT_PANEL) + ".title", "cget", "-text"}),
              "Installation folder");
    EXPECT_EQ(t.call({widgets::FOLDER_ENTRY, "get"}), default_folder());
    EXPECT_EQ(t.call({widgets::BROWSE, "cget", "-text"}), "Browse");
    EXPECT_EQ(box_of(t, widgets::BROWSE).left, box_of(t, widgets::FOLDER_ENTRY).right + 8);
    EXPECT_EQ(box_of(t, widgets::BROWSE).right, right.right - 1 - 16);
    const std::pair<const char*, const char*> options[] = {
        {widgets::DESKTOP_OPTION, "Create Desktop shortcuts"},
        {widgets::START_MENU_OPTION, "Create Start Menu shortcuts"},
        {widgets::OPEN_AFTER_OPTION, "Open Kelvane after install"}};
    for (const auto& [option, text] : options) {
        EXPECT_EQ(t.call({option, "cget", "-text"}), text);
        EXPECT_EQ(t.get_var(t.call({option, "cget", "-variable"})), "1") << text;
        EXPECT_EQ(t.call({option, "cget", "-selectcolor"}), ZORVIK_SOFT_CYAN);
    }
    const Box area = box_of(t, widgets::PROGRESS_AREA);
    EXPECT_EQ(area.left, right.left + 1 + 16);
    EXPECT_EQ(area.right, right.right - 1 - 16);
    EXPECT_EQ(t.call({"winfo", "ismapped", widgets::IDLE_DIVIDER}), "1");
    EXPECT_EQ(number(t, {"winfo", "height", widgets::IDLE_DIVIDER}), 1);
    EXPECT_EQ(number(t, {"winfo", "width", widgets::IDLE_DIVIDER}), area.right - area.left);
    EXPECT_EQ(t.call({widgets::IDLE_DIVIDER, "cget", "-background"}), "#d9e4ee");
    EXPECT_EQ(t.call({"winfo", "ismapped", widgets::PROGRESS_BAR}), "0");
    EXPECT_EQ(t.call({widgets::PROGRESS_BAR, "cget", "-maximum"}), "100");
    EXPECT_EQ(t.call({widgets::STATUS, "cget", "-text"}), "Ready to install.");
    EXPECT_EQ(box_of(t, widgets::STATUS).top, area.bottom + 4);

    // The themed progress bar's style.
    EXPECT_EQ(t.call({"ttk::style", "theme", "use"}), "clam");
    const std::pair<const char*, std::string_view> style[] = {{"-troughcolor", "#dfeaf3"},
                                                              {"-background", ZORVIK_CYAN_DARK},
                                                              {"-bordercolor", ZORVIK_LINE},
                                                              {"-lightcolor", ZORVIK_CYAN},
                                                              {"-darkcolor", ZORVIK_CYAN_DARK}};
    for (const auto& [option, colour] : style) {
        EXPECT_EQ(t.call({"ttk::style", "lookup", "Zorvik.Horizontal.TProgressbar", option}),
                  colour)
            << option;
    }

    // The footer: version at the left, Install 10 pixels left of Cancel at the right.
    const std::string footer = widgets::FOOTER;
    EXPECT_EQ(t.call({footer + ".version", "cget", "-text"}), "v1.0.0");
    EXPECT_EQ(box_of(t, footer + ".version").left, 18 + 2);
    const Box install = box_of(t, widgets::INSTALL);
    const Box cancel = box_of(t, widgets::CANCEL);
    EXPECT_EQ(t.call({widgets::INSTALL, "cget", "-text"}), "Install");
    EXPECT_EQ(t.call({widgets::INSTALL, "cget", "-background"}), ZORVIK_CYAN_DARK);
    EXPECT_EQ(t.call({widgets::CANCEL, "cget", "-text"}), "Cancel");
    EXPECT_EQ(install.right + 10, cancel.left);
    EXPECT_EQ(cancel.right, 760 - 18);
    EXPECT_EQ(box_of(t, footer).top, left.bottom + 10 + 2);
    EXPECT_LE(box_of(t, footer).bottom, 500 - 16);

    save_screenshot(t, "window-at-rest.png");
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
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", word[0], "-fill"}), ZORVIK_CYAN_DARK);
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", word[0], "-anchor"}), "nw");
        EXPECT_EQ(t.call({widgets::HEADER, "itemcget", word[0], "-font"}),
                  font_spec(ZORVIK_TITLE_FONT, 24, true));
        EXPECT_EQ(coords(t, word[0]), (std::vector<double>{24, 34}));
        // The rest of the header is as it always is.
        EXPECT_EQ(coords(t, "title")[0], 128);
        EXPECT_EQ(items(t, "badge_box").size(), 3u);
        installer_.reset();
    }
}

}  // namespace
}  // namespace zv::test
