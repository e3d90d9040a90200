// What Tcl and Tk need from the process before an interpreter starts: their script library, and
// the places Tcl may load packages from.
#pragma once

struct Tcl_Interp;

namespace zv {

// Called once, before Tcl_FindExecutable. Where Tcl comes from the system, nothing happens. The
// Windows executable carries the script library, a ZIP archive in its resources, which is mounted
// where it lies in memory (Tcl's zipfs); Tcl's encodings are then looked up there only.
void prepare_tcl_runtime();

// Tells a new interpreter where its script library is, before Tcl_Init: the carried one, whatever
// TCL_LIBRARY and TK_LIBRARY say. Returns TCL_OK, or TCL_ERROR with the message in the
// interpreter's result (the damaged installer's message when the carried library is missing or
// damaged). Where Tcl comes from the system, it changes nothing.
int use_private_library(Tcl_Interp* interp);

// Lets *interp* find Tcl packages and modules only in the private library: called after Tcl_Init
// and before Tk_Init, which loads the first package. Returns TCL_OK, or TCL_ERROR with the
// message in the interpreter's result. Where Tcl comes from the system, it changes nothing.
int confine_tcl_packages(Tcl_Interp* interp);

}  // namespace zv
