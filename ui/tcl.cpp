#include "ui/tcl.h"

#include <tcl.h>
#include <tk.h>

#include <optional>

#include "system/error.h"
#include "ui/tcl_runtime.h"

#if TCL_MAJOR_VERSION < 9
using Tcl_Size = int;
#endif

namespace zv {
namespace {

std::string result_text(Tcl_Interp* interp) {
    return Tcl_GetStringResult(interp);
}

Tcl_Obj* new_string(std::string_view text) {
    return Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size()));
}

// Sets the global variable *name* to *object*, a new object that this takes over.
void set_global(Tcl_Interp* interp, const std::string& name, Tcl_Obj* object) {
    Tcl_IncrRefCount(object);
    Tcl_Obj* stored = Tcl_SetVar2Ex(interp, name.c_str(), nullptr, object, TCL_GLOBAL_ONLY);
    Tcl_DecrRefCount(object);
    if (stored == nullptr) {
        throw InstallerError(result_text(interp));
    }
}

int run_command(void* data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* command = static_cast<TclInterpreter::Command*>(data);
    std::vector<std::string> arguments;
    for (int i = 1; i < objc; ++i) {
        Tcl_Size length = 0;
        const char* text = Tcl_GetStringFromObj(objv[i], &length);
        arguments.emplace_back(text, static_cast<std::size_t>(length));
    }
    try {
        Tcl_SetObjResult(interp, new_string((*command)(arguments)));
        return TCL_OK;
    } catch (const std::exception& failure) {
        Tcl_SetObjResult(interp, new_string(failure.what()));
        return TCL_ERROR;
    }
}

void delete_command(void*) {}

// Lets through only what tells a window to draw itself or where it stands.
Tk_RestrictAction only_drawing(void*, XEvent* event) {
    switch (event->type) {
        case Expose:
        case GraphicsExpose:
        case NoExpose:
        case ConfigureNotify:
        case MapNotify:
        case UnmapNotify:
        case VisibilityNotify:
            return TK_PROCESS_EVENT;
        default:
            return TK_DEFER_EVENT;
    }
}

// Evaluates the command made of *before*, *bytes* as one binary word when given, and *after*.
int evaluate(Tcl_Interp* interp, const std::vector<std::string>& before,
             std::optional<std::string_view> bytes, const std::vector<std::string>& after) {
    std::vector<Tcl_Obj*> objects;
    objects.reserve(before.size() + 1 + after.size());
    for (const std::string& word : before) {
        objects.push_back(new_string(word));
    }
    if (bytes) {
        objects.push_back(Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(bytes->data()),
                                              static_cast<Tcl_Size>(bytes->size())));
    }
    for (const std::string& word : after) {
        objects.push_back(new_string(word));
    }
    for (Tcl_Obj* object : objects) {
        Tcl_IncrRefCount(object);
    }
    const int status = Tcl_EvalObjv(interp, static_cast<Tcl_Size>(objects.size()), objects.data(),
                                    TCL_EVAL_GLOBAL);
    for (Tcl_Obj* object : objects) {
        Tcl_DecrRefCount(object);
    }
    return status;
}

// A queued task: Tcl's event header first, as Tcl_ThreadQueueEvent requires.
struct PostedTask {
    Tcl_Event header;
    std::function<void()>* task;
};

// Every kind of event: the main loop, a modal wait (`vwait`, `tkwait`, a native box) and
// `update` handle them all.
constexpr int EVERY_KIND_OF_EVENT =
    TCL_WINDOW_EVENTS | TCL_FILE_EVENTS | TCL_TIMER_EVENTS | TCL_IDLE_EVENTS;

int run_posted_task(Tcl_Event* event, int flags) {
    // Not now: inside `update idletasks`, inside draw_pending_changes(), or inside one of Tk's
    // own waits that lets some window events alone through and holds every other back (mapping
    // a top-level window waits so for the window system, a `send` for its answer). A task run
    // there that opened a box would wait in the box for input that is held back until the box
    // closes. The task stays queued in order.
    if ((flags & EVERY_KIND_OF_EVENT) != EVERY_KIND_OF_EVENT) {
        return 0;
    }
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<PostedTask*>(event)->task);
    (*task)();
    return 1;  // Tcl frees the event
}

}  // namespace

TclInterpreter::TclInterpreter() : interp_(nullptr) {
    static const bool found = [] {
        prepare_tcl_runtime();
        Tcl_FindExecutable(nullptr);
        return true;
    }();
    (void)found;
    interp_ = Tcl_CreateInterp();
    if (use_private_library(interp_) != TCL_OK) {
        const std::string message = result_text(interp_);
        Tcl_DeleteInterp(interp_);
        throw InstallerError(message);
    }
    if (Tcl_Init(interp_) != TCL_OK || confine_tcl_packages(interp_) != TCL_OK ||
        Tk_Init(interp_) != TCL_OK) {
        const std::string message = "The window system cannot be started: " + result_text(interp_);
        Tcl_DeleteInterp(interp_);
        throw InstallerError(message);
    }
}

TclInterpreter::~TclInterpreter() {
    Tcl_DeleteInterp(interp_);
}

std::string TclInterpreter::call(const std::vector<std::string>& words) {
    if (evaluate(interp_, words, std::nullopt, {}) != TCL_OK) {
        throw InstallerError(result_text(interp_));
    }
    return result_text(interp_);
}

std::string TclInterpreter::call_with_bytes(const std::vector<std::string>& before,
                                            std::string_view bytes,
                                            const std::vector<std::string>& after) {
    if (evaluate(interp_, before, bytes, after) != TCL_OK) {
        throw InstallerError(result_text(interp_));
    }
    return result_text(interp_);
}

std::string TclInterpreter::call(std::initializer_list<std::string_view> words) {
    return call(std::vector<std::string>(words.begin(), words.end()));
}

std::string TclInterpreter::eval_script(const char* script) {
    if (Tcl_EvalEx(interp_, script, -1, TCL_EVAL_GLOBAL) != TCL_OK) {
        throw InstallerError(result_text(interp_));
    }
    return result_text(interp_);
}

void TclInterpreter::create_command(const std::string& name, Command command) {
    commands_.push_back(std::make_unique<Command>(std::move(command)));
    Tcl_CreateObjCommand(interp_, name.c_str(), run_command, commands_.back().get(),
                         delete_command);
}

void TclInterpreter::set_var(const std::string& name, double value) {
    set_global(interp_, name, Tcl_NewDoubleObj(value));
}

void TclInterpreter::draw_pending_changes() {
    void* previous_argument = nullptr;
    Tk_RestrictProc* previous = Tk_RestrictEvents(only_drawing, nullptr, &previous_argument);
    // Messages of the window system become events (those asking for drawing are handled), then
    // the widgets draw and lay out what changed, which may ask for more drawing: until nothing
    // is left, within bounds in case something keeps asking.
    for (int round = 0; round < 10; ++round) {
        int handled = 0;
        while (handled < 1000 && Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_DONT_WAIT) != 0) {
            ++handled;
        }
        while (handled < 2000 && Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0) {
            ++handled;
        }
        if (handled == 0) {
            break;
        }
    }
    Tk_RestrictEvents(previous, previous_argument, &previous_argument);
}

void TclInterpreter::report_background_error(const std::string& message) {
    Tcl_SetObjResult(interp_, new_string(message));
    Tcl_BackgroundException(interp_, TCL_ERROR);
}

std::string TclInterpreter::get_var(const std::string& name) {
    const char* value = Tcl_GetVar(interp_, name.c_str(), TCL_GLOBAL_ONLY);
    if (value == nullptr) {
        throw InstallerError("No such variable: " + name);
    }
    return value;
}

void TclInterpreter::set_var(const std::string& name, const std::string& value) {
    set_global(interp_, name, new_string(value));
}

EventTarget EventTarget::current() {
    return EventTarget(Tcl_GetCurrentThread());
}

void EventTarget::post(std::function<void()> task) const {
    // Tcl takes the event over and frees it with Tcl_Free once it has run.
    auto* event = static_cast<PostedTask*>(
        static_cast<void*>(Tcl_Alloc(static_cast<unsigned>(sizeof(PostedTask)))));
    event->header.proc = run_posted_task;
    event->header.nextPtr = nullptr;
    event->task = new std::function<void()>(std::move(task));
    Tcl_ThreadQueueEvent(thread_, &event->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(thread_);
}

void run_tk_main_loop() {
    Tk_MainLoop();
}

}  // namespace zv
