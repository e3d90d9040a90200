# The Linux build against Tcl/Tk 9 instead of the system's Tk 8.6 (preset "linux-tk9"): Debian
# trixie's static libraries and headers, from the prefix that scripts/tk9/fetch-deps.sh makes.
#
#   zv::tk9            static Tk 9 + Tcl 9 with what they need from this system (X11, Xft,
#                      fontconfig, zlib, libtommath)
#   ZV_TK9_ENVIRONMENT TCL_LIBRARY=... and TK_LIBRARY=...: the script libraries, for the
#                      environment of whatever runs a program of this build
#
# ZORVIK_TK9_DEPS (cache or environment) names the prefix; by default it is the one the script
# prints.

include_guard(GLOBAL)

if(NOT ZORVIK_TK9_DEPS)
    if(DEFINED ENV{ZORVIK_TK9_DEPS})
        set(ZORVIK_TK9_DEPS "$ENV{ZORVIK_TK9_DEPS}")
    else()
        execute_process(
            COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/tk9/fetch-deps.sh" --print-prefix
            OUTPUT_VARIABLE ZORVIK_TK9_DEPS
            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
endif()
if(NOT EXISTS "${ZORVIK_TK9_DEPS}/versions.txt")
    message(FATAL_ERROR "No Tcl/Tk 9 at ${ZORVIK_TK9_DEPS}: run scripts/tk9/fetch-deps.sh first")
endif()
message(STATUS "Tcl/Tk 9: ${ZORVIK_TK9_DEPS}")

set(_zv_tk9_lib "${ZORVIK_TK9_DEPS}/usr/lib/x86_64-linux-gnu")
pkg_check_modules(ZV_TK9_SYSTEM REQUIRED IMPORTED_TARGET xft fontconfig freetype2 x11 xscrnsaver
                  xext zlib)
find_library(ZV_TOMMATH_LIBRARY NAMES libtommath.a tommath REQUIRED)

add_library(zv::tk9 INTERFACE IMPORTED GLOBAL)
# Debian's Tcl uses the system's libtommath rather than the copy in its sources.
target_compile_definitions(zv::tk9 INTERFACE TCL_WITH_EXTERNAL_TOMMATH)
target_include_directories(zv::tk9 INTERFACE "${ZORVIK_TK9_DEPS}/usr/include/tcl9.0")
target_link_libraries(zv::tk9 INTERFACE "${_zv_tk9_lib}/libtk9.0.a" "${_zv_tk9_lib}/libtcl9.0.a"
                                        PkgConfig::ZV_TK9_SYSTEM ${ZV_TOMMATH_LIBRARY}
                                        ${CMAKE_DL_LIBS} m Threads::Threads)

set(ZV_TK9_ENVIRONMENT "TCL_LIBRARY=${ZORVIK_TK9_DEPS}/usr/lib/tcl9.0"
                       "TK_LIBRARY=${ZORVIK_TK9_DEPS}/usr/lib/tk9.0")
