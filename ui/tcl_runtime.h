// What Tcl and Tk need from the process before an interpreter starts: their script library, and
// the places Tcl may load packages from.
#pragma once

struct Tcl_Interp;

namespace zv {

// Makes the Tcl/Tk script library available; called once, before Tcl_FindExecutable. Where Tcl
// comes from the system, the system's library is used and nothing happens. The Windows
// executable carries the library packed in its resources: it is unpacked into the run's own
// folder (system/run_folder.h), which is removed when the process ends, and TCL_LIBRARY and
// TK_LIBRARY point into it. Throws when the library cannot be unpacked.
void prepare_tcl_runtime();

// Lets *interp* find Tcl packages and modules only in the private library: called after Tcl_Init
// and before Tk_Init, which loads the first package. Returns TCL_OK, or TCL_ERROR with the
// message in the interpreter's result. Where Tcl comes from the system, it changes nothing.
int confine_tcl_packages(Tcl_Interp* interp);

}  // namespace zv
