// Resource identifiers shared by tk_smoke.rc and tk_smoke.cpp.
#ifndef ZV_TK_SMOKE_RESOURCE_IDS_H
#define ZV_TK_SMOKE_RESOURCE_IDS_H

// The packed Tcl/Tk script library (RCDATA).
#define ZV_TCLTK_LIBRARY_RESOURCE 101

#endif
