// Identifiers of the installer's Windows resources, shared by the resource script and the code
// that loads them.
#pragma once

// The packed Tcl/Tk script library (RCDATA), a ZIP archive that Tcl mounts where it lies.
#define ZV_TCLTK_LIBRARY_RESOURCE 101

// The third-party notices (RCDATA): UTF-8 text, the licences of the libraries and fonts carried.
#define ZV_NOTICES_RESOURCE 102
