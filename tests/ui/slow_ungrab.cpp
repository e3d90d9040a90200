// Loaded into the program under test before its libraries (LD_PRELOAD): each time the program
// lets the X server go after holding it to itself, the program stands still for a second, as a
// program that a busy system does not schedule at once does. Tk holds the server while it
// changes the display's list of applications, so a second passes between each change of that
// list and the program's next step.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int XUngrabServer(Display* display) {
    using Ungrab = int (*)(Display*);
    static const auto ungrab = reinterpret_cast<Ungrab>(dlsym(RTLD_NEXT, "XUngrabServer"));
    const int result = ungrab(display);
    XFlush(display);
    ::sleep(1);
    return result;
}
