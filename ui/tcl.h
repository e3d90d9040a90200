// The one Tcl interpreter of the process, with Tk loaded, owned by the UI thread.
//
// Commands are built as lists of words and evaluated with Tcl_EvalObjv, so user text (a folder
// path) is always one word and never becomes script text. Other threads never touch the
// interpreter; they hand work to its thread through an EventTarget.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Tcl_Interp;
struct Tcl_Obj;
struct Tcl_ThreadId_;

namespace zv {

class TclInterpreter {
  public:
    // Creates the interpreter and loads Tk; the root window "." exists afterwards. Throws
    // InstallerError when Tk cannot start (for example without a display), and with the damaged
    // installer's message when the script library that the executable carries is damaged.
    TclInterpreter();
    ~TclInterpreter();
    TclInterpreter(const TclInterpreter&) = delete;
    TclInterpreter& operator=(const TclInterpreter&) = delete;

    // Evaluates one command given as its words and returns the result. Throws InstallerError
    // with Tcl's message on failure.
    std::string call(const std::vector<std::string>& words);
    std::string call(std::initializer_list<std::string_view> words);

    // Evaluates one command whose word after *before* holds *bytes* as binary data (an image, an
    // archive), followed by *after*. Throws like call().
    std::string call_with_bytes(const std::vector<std::string>& before, std::string_view bytes,
                                const std::vector<std::string>& after = {});

    // Evaluates a fixed script written in the program (never one with user text in it).
    std::string eval_script(const char* script);

    // Registers a command that calls back into C++ with the command's arguments (after the name);
    // its return value becomes the command's result. An exception becomes a Tcl error.
    using Command = std::function<std::string(const std::vector<std::string>& arguments)>;
    void create_command(const std::string& name, Command command);

    // Reads and writes a global variable.
    std::string get_var(const std::string& name);
    void set_var(const std::string& name, const std::string& value);
    void set_var(const std::string& name, double value);

    // Draws every pending change now, before a long step that keeps the thread from handling
    // events: the parts of windows that the window system asks to have drawn again (where a
    // window that has just closed stood) and the widgets' own changes. No input is handled; the
    // user's keys and clicks wait in the queue.
    void draw_pending_changes();

    // Hands *message* to the interpreter's background-error handler, as a failed event script
    // would (Tk shows it in its error dialog).
    void report_background_error(const std::string& message);

    Tcl_Interp* raw() const { return interp_; }

  private:
    Tcl_Interp* interp_;
    std::vector<std::unique_ptr<Command>> commands_;
};

// The thread that handles an interpreter's events, as other threads see it.
class EventTarget {
  public:
    // The calling thread.
    static EventTarget current();

    // Queues *task* to run on the target thread the next time it handles every kind of event
    // (the main loop, `update`, a modal wait), never inside one of Tk's own waits that holds
    // events back, where a box that the task opened could not be answered. Tasks queued from one
    // thread run in the order they were queued. May be called from any thread. A task must not
    // throw.
    void post(std::function<void()> task) const;

  private:
    explicit EventTarget(Tcl_ThreadId_* thread) : thread_(thread) {}
    Tcl_ThreadId_* thread_;
};

// Runs Tk's event loop until no main window is left.
void run_tk_main_loop();

}  // namespace zv
