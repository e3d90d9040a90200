// Here Tcl and Tk are the system's own, installed with their script library and packages.
#include <tcl.h>

#include "ui/tcl_runtime.h"

namespace zv {

void prepare_tcl_runtime() {}

int use_private_library(Tcl_Interp*) {
    return TCL_OK;
}

int confine_tcl_packages(Tcl_Interp*) {
    return TCL_OK;
}

}  // namespace zv
