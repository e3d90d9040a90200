// Work handed to the window's thread (the installation's progress and its closing box) against
// the real Tk on a private X server.
#include <gtest/gtest.h>
#include <tk.h>

#include <functional>
#include <vector>

#include "ui/tcl.h"

namespace zv {
namespace {

// Whether events are held back at this moment: one of Tk's own waits, or draw_pending_changes(),
// lets only some of them through.
bool events_held_back() {
    void* argument = nullptr;
    Tk_RestrictProc* current = Tk_RestrictEvents(nullptr, nullptr, &argument);
    Tk_RestrictEvents(current, argument, &argument);
    return current != nullptr;
}

struct Step {
    const char* name;
    std::function<void(TclInterpreter&)> run;
};

// A task runs only where every kind of event is handled. Inside one of Tk's own waits, a box that
// it opened could never be answered: mapping a top-level window waits for the window system and
// holds back every other event, among them the box's keys and clicks and the requests of another
// start of the installer, until the box has closed.
TEST(PostedTasks, RunOnlyWhereEveryKindOfEventIsHandled) {
    const Step steps[] = {
        {"mapping a new top-level window",
         [](TclInterpreter& tcl) {
             tcl.call({"toplevel", ".box"});
             tcl.call({"update", "idletasks"});
         }},
        {"drawing what changed",
         [](TclInterpreter& tcl) {
             tcl.call({"pack", tcl.call({"label", ".status", "-text", "Installing files..."})});
             tcl.draw_pending_changes();
         }},
        {"laying out what changed",
         [](TclInterpreter& tcl) {
             tcl.call({"pack", tcl.call({"label", ".status", "-text", "Installing files..."})});
             tcl.call({"update", "idletasks"});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        TclInterpreter tcl;
        tcl.call({"update"});    // the main window is on the screen
        std::vector<bool> runs;  // for each run: whether events were held back then
        EventTarget::current().post([&runs] { runs.push_back(events_held_back()); });
        step.run(tcl);
        EXPECT_TRUE(runs.empty());
        tcl.call({"update"});
        EXPECT_EQ(runs, std::vector<bool>{false});
    }
}

}  // namespace
}  // namespace zv
