// The window's two questions: their form, their answers and their place over the window.
#include <gtest/gtest.h>

#include <cstdio>

#include "install/identity.h"
#include "ui/window_driver.h"

namespace zv::test {
namespace {

// The dialog's outer position as set ("+x+y" at the end of its geometry).
std::pair<int, int> position(TclInterpreter& tcl, const std::string& toplevel) {
    const std::string geometry = tcl.call({"wm", "geometry", toplevel});
    int width = 0, height = 0, x = 0, y = 0;
    EXPECT_EQ(std::sscanf(geometry.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y), 4) << geometry;
    return {x, y};
}

int floor_half(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

class Questions : public WindowTest {};

TEST_F(Questions, AnswerTrueOnlyForThePrimaryButton) {
    open_window();
    TclInterpreter& t = tcl();
    DialogAnswerer answerer(t);

    enum class Press { primary, cancel, title_bar };
    const std::pair<Press, bool> cases[] = {
        {Press::primary, true}, {Press::cancel, false}, {Press::title_bar, false}};
    for (const auto& [press, expected] : cases) {
        bool checked = false;
        answerer.on(widgets::DIALOG, [&, press = press] {
            const std::string d = widgets::DIALOG;
            t.call({"update", "idletasks"});
            // A modal dialog owned by the window, above it, taking all of the application's input.
            EXPECT_EQ(t.call({"wm", "title", d}), "Zorvik Velnor");
            EXPECT_EQ(t.call({"wm", "transient", d}), ".");
            EXPECT_EQ(t.call({"grab", "current"}), d);
            EXPECT_EQ(t.call({"grab", "status", d}), "local");
            EXPECT_EQ(t.call({"wm", "resizable", d}), "0 0");
            EXPECT_EQ(t.call({d, "cget", "-background"}), "#f4f8fb");
            EXPECT_EQ(t.call({"winfo", "ismapped", "."}), "1");

            const std::string content = d + ".content";
            EXPECT_EQ(t.call({content, "cget", "-padx"}), std::to_string(px(22)));
            EXPECT_EQ(t.call({content, "cget", "-pady"}), std::to_string(px(18)));
            EXPECT_EQ(t.call({content + ".headline", "cget", "-text"}),
                      "An existing Zorvik Velnor installation was found.");
            EXPECT_EQ(t.call({content + ".headline", "cget", "-font"}), "{Inter} 10 bold");
            EXPECT_EQ(t.call({content + ".body", "cget", "-text"}),
                      "Do you want to repair or overwrite it?");
            EXPECT_EQ(t.call({content + ".body", "cget", "-foreground"}), "#465b72");
            EXPECT_EQ(t.call({widgets::DIALOG_PRIMARY, "cget", "-text"}), "Repair / Overwrite");
            EXPECT_EQ(t.call({widgets::DIALOG_PRIMARY, "cget", "-background"}), "#16a6b1");
            EXPECT_EQ(t.call({widgets::DIALOG_CANCEL, "cget", "-text"}), "Cancel");
            // The body 6 pixels below the headline and 14 above the buttons; the primary button
            // stands 8 pixels left of Cancel, both at the right; inner paddings 16 by 6.
            EXPECT_EQ(number(t, {"winfo", "y", content + ".body"}),
                      number(t, {"winfo", "y", content + ".headline"}) +
                          number(t, {"winfo", "height", content + ".headline"}) + px(6));
            EXPECT_EQ(number(t, {"winfo", "y", content + ".buttons"}),
                      number(t, {"winfo", "y", content + ".body"}) +
                          number(t, {"winfo", "height", content + ".body"}) + px(14));
            EXPECT_EQ(number(t, {"winfo", "x", widgets::DIALOG_PRIMARY}) +
                          number(t, {"winfo", "width", widgets::DIALOG_PRIMARY}) + px(8),
                      number(t, {"winfo", "x", widgets::DIALOG_CANCEL}));
            for (const char* button : {widgets::DIALOG_PRIMARY, widgets::DIALOG_CANCEL}) {
                EXPECT_EQ(t.call({button, "cget", "-padx"}), std::to_string(px(16)));
                EXPECT_EQ(t.call({button, "cget", "-pady"}), std::to_string(px(6)));
            }

            // Centred over the window's inner area at its natural size.
            const auto [x, y] = position(t, d);
            EXPECT_EQ(x, number(t, {"winfo", "rootx", "."}) +
                             floor_half(number(t, {"winfo", "width", "."}) -
                                        number(t, {"winfo", "reqwidth", d})));
            EXPECT_EQ(y, number(t, {"winfo", "rooty", "."}) +
                             floor_half(number(t, {"winfo", "height", "."}) -
                                        number(t, {"winfo", "reqheight", d})));
            EXPECT_EQ(number(t, {"winfo", "width", d}), number(t, {"winfo", "reqwidth", d}));
            checked = true;

            switch (press) {
                case Press::primary:
                    t.call({widgets::DIALOG_PRIMARY, "invoke"});
                    break;
                case Press::cancel:
                    t.call({widgets::DIALOG_CANCEL, "invoke"});
                    break;
                case Press::title_bar:
                    close_from_title_bar(t, d);
                    break;
            }
        });
        EXPECT_EQ(installer_->ask_repair_overwrite(), expected);
        EXPECT_TRUE(checked);
        EXPECT_EQ(t.call({"winfo", "exists", widgets::DIALOG}), "0");
        EXPECT_EQ(t.call({"grab", "current"}), "");
        EXPECT_TRUE(installer_->window_open());
    }
}

TEST_F(Questions, CloseAppsQuestionListsTheApplicationsByName) {
    open_window();
    TclInterpreter& t = tcl();
    DialogAnswerer answerer(t);
    std::string headline, body, primary;
    answerer.on(widgets::DIALOG, [&] {
        headline = t.call({".dialog.content.headline", "cget", "-text"});
        body = t.call({".dialog.content.body", "cget", "-text"});
        primary = t.call({widgets::DIALOG_PRIMARY, "cget", "-text"});
        close_from_title_bar(t, widgets::DIALOG);
    });
    const std::vector<RunningProcess> processes = {
        {"4120", "Zorvik Quor.exe", "C:\\Apps\\Zorvik Velnor\\apps\\Zorvik Quor.exe"},
        {"4388", "Zorvik Kelvane.exe", "C:\\Apps\\Zorvik Velnor\\apps\\Zorvik Kelvane.exe"}};
    EXPECT_FALSE(installer_->ask_close_running_apps(processes));
    EXPECT_EQ(headline, "Running Zorvik applications were detected.");
    EXPECT_EQ(body,
              "• Zorvik Kelvane.exe\n• Zorvik Quor.exe\n\n"
              "The installer must close them before continuing.");
    EXPECT_EQ(primary, "Close Apps and Continue");
}

TEST_F(Questions, ADialogWiderThanTheWindowAtTheScreensLeftEdgeStartsAtZero) {
    open_window();
    TclInterpreter& t = tcl();
    // The window opens centred; the user has moved it to the screen's left edge.
    t.call({"wm", "geometry", ".", "+0+0"});
    ASSERT_TRUE(pump_until([&] { return number(t, {"winfo", "rootx", "."}) == 0; }));
    DialogAnswerer answerer(t);
    std::pair<int, int> placed{-1, -1};
    int width = 0;
    answerer.on(widgets::DIALOG, [&] {
        placed = position(t, widgets::DIALOG);
        width = number(t, {"winfo", "width", widgets::DIALOG});
        t.call({widgets::DIALOG_CANCEL, "invoke"});
    });
    const std::string long_name = std::string(160, 'Z') + ".exe";
    installer_->ask_close_running_apps({{"1", long_name, "C:\\" + long_name}});
    EXPECT_GT(width, px(760));
    EXPECT_EQ(placed.first, 0);
    EXPECT_GT(placed.second, 0);
}

}  // namespace
}  // namespace zv::test
