# Imported targets for the third-party libraries of the Windows build, all taken from the prefix
# that scripts/windows/build-deps.sh makes (see that script for what is in it and why).
#
#   zv::tk     static Tk 9 + Tcl 9 (+ Tcl's stub library), STATIC_BUILD, Windows system libraries;
#              for resource scripts it also adds Tk's rc folder, so `#include "tk_base.rc"` works
#   zv::tcl    static Tcl alone (a program without a window)
#   zv::zip    static libzip
#   zv::isal   static ISA-L (the payload's inflater and CRC-32), headers under isa-l/
#   zv::zlib   the one zlib of the build (Debian's libz-mingw-w64-dev), also inside zv::tcl/zv::zip
#   zv::json   nlohmann-json headers
#
#   ZV_TK_RC_DIR              Tk's win/rc folder (tk_base.rc, its cursors and bitmaps)
#   ZV_TCLTK_LIBRARY_ZIP      the trimmed Tcl/Tk script library, laid out for zipfs: mounted at
#                             //zipfs:/app it holds tcl_library/ and tk_library/, which a program
#                             names in tcl_library and tk_library before Tcl_Init
#   ZV_WISH                   Tk's own static shell, built with the libraries (a reference)
#   ZV_TCLTK_LIBRARY_DIR      the folder holding that zip (an include folder for windres)
#   ZV_THIRD_PARTY_NOTICES    the licences of what a program linked with these libraries carries,
#                             as <heading>=<licence file> for cmake/notices.cmake
#
# Include it after project() in a build configured with cmake/mingw-w64-x86_64.cmake:
#
#   project(... LANGUAGES C CXX RC)
#   include(cmake/windows-deps.cmake)
#   add_executable(app WIN32 main_win.cpp app.rc)
#   target_link_libraries(app PRIVATE zv::tk zv::zip zv::json)
#   target_include_directories(app PRIVATE $<$<COMPILE_LANGUAGE:RC>:${ZV_TCLTK_LIBRARY_DIR}>)
#   set_source_files_properties(app.rc PROPERTIES OBJECT_DEPENDS "${ZV_TCLTK_LIBRARY_ZIP}")
#
# and in app.rc `#include "tk_base.rc"` and `ID RCDATA "tcltk-library.zip"`: windres finds both
# through the include folders, so no build path is written into the resource script (see
# resources/windows/zorvik_velnor_setup.rc). Define BASE_NO_TK_ICON before including tk_base.rc
# to bring an icon of your own named "tk".

include_guard(GLOBAL)

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
    message(FATAL_ERROR "windows-deps.cmake is for the mingw-w64 cross build "
                        "(--toolchain cmake/mingw-w64-x86_64.cmake)")
endif()

# The toolchain file has found the prefix (ZORVIK_WINDOWS_DEPS).
if(NOT ZORVIK_WINDOWS_DEPS)
    message(FATAL_ERROR "ZORVIK_WINDOWS_DEPS is not set: configure with "
                        "--toolchain cmake/mingw-w64-x86_64.cmake")
endif()
set(_zv_deps "${ZORVIK_WINDOWS_DEPS}")
if(NOT IS_ABSOLUTE "${_zv_deps}")
    message(FATAL_ERROR "ZORVIK_WINDOWS_DEPS must be an absolute path, not ${_zv_deps}")
endif()
if(NOT EXISTS "${_zv_deps}/.zorvik-windows-deps")
    message(FATAL_ERROR "No complete Windows dependency prefix at ${_zv_deps}: "
                        "run scripts/windows/build-deps.sh first")
endif()
message(STATUS "Windows dependencies: ${_zv_deps}")

function(_zv_require path)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "Missing ${path}: rebuild with scripts/windows/build-deps.sh")
    endif()
endfunction()

set(_zv_include "${_zv_deps}/include")
set(ZV_TK_RC_DIR "${_zv_deps}/share/tk/rc")
set(ZV_TCLTK_LIBRARY_ZIP "${_zv_deps}/share/tcltk-library.zip")
set(ZV_TCLTK_LIBRARY_DIR "${_zv_deps}/share")
foreach(_zv_file IN ITEMS "${_zv_include}/tcl.h" "${_zv_include}/tk.h" "${_zv_include}/zip.h"
                          "${_zv_include}/isa-l/igzip_lib.h" "${_zv_include}/isa-l/crc.h"
                          "${_zv_include}/nlohmann/json.hpp" "${ZV_TK_RC_DIR}/tk_base.rc"
                          "${ZV_TCLTK_LIBRARY_ZIP}")
    _zv_require("${_zv_file}")
endforeach()

# The single zlib: the static archive itself, never the import library beside it.
find_library(ZV_ZLIB_ARCHIVE NAMES libz.a REQUIRED)

function(_zv_static_library target archive)
    _zv_require("${archive}")
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${archive}"
                                               IMPORTED_LINK_INTERFACE_LANGUAGES C)
endfunction()

_zv_static_library(zv::zlib "${ZV_ZLIB_ARCHIVE}")

# The libraries' file names, as Tcl's and Tk's builds recorded them (libtcl90.a, libtclstub.a, ...).
function(_zv_config_value config_file name result)
    file(STRINGS "${_zv_deps}/lib/${config_file}" _zv_line REGEX "^${name}='[^']+'$")
    if(NOT _zv_line)
        message(FATAL_ERROR "No ${name} in ${_zv_deps}/lib/${config_file}")
    endif()
    string(REGEX REPLACE "^${name}='([^']+)'$" "\\1" _zv_value "${_zv_line}")
    set(${result} "${_zv_value}" PARENT_SCOPE)
endfunction()
_zv_config_value(tclConfig.sh TCL_LIB_FILE _zv_tcl_lib)
_zv_config_value(tclConfig.sh TCL_STUB_LIB_FILE _zv_tclstub_lib)
_zv_config_value(tkConfig.sh TK_LIB_FILE _zv_tk_lib)

_zv_static_library(zv::tclstub "${_zv_deps}/lib/${_zv_tclstub_lib}")

_zv_static_library(zv::tcl "${_zv_deps}/lib/${_zv_tcl_lib}")
set_target_properties(
    zv::tcl
    PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_zv_include}"
               INTERFACE_COMPILE_DEFINITIONS STATIC_BUILD
               INTERFACE_LINK_LIBRARIES "zv::zlib;netapi32;userenv;ws2_32;advapi32;user32")

_zv_static_library(zv::tk "${_zv_deps}/lib/${_zv_tk_lib}")
set_target_properties(
    zv::tk
    PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
               "${_zv_include};$<$<COMPILE_LANGUAGE:RC>:${ZV_TK_RC_DIR}>"
               INTERFACE_COMPILE_DEFINITIONS STATIC_BUILD
               # Tk's static library calls into Tcl partly through Tcl's stub table.
               INTERFACE_LINK_LIBRARIES
               "zv::tcl;zv::tclstub;gdi32;comdlg32;imm32;comctl32;shell32;uuid;ole32;oleaut32;winspool")

file(GLOB ZV_WISH "${_zv_deps}/bin/wish*.exe")

_zv_static_library(zv::zip "${_zv_deps}/lib/libzip.a")
set_target_properties(zv::zip PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_zv_include}"
                                         INTERFACE_LINK_LIBRARIES "zv::zlib;advapi32")

_zv_static_library(zv::isal "${_zv_deps}/lib/libisal.a")
set_target_properties(zv::isal PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_zv_include}")

add_library(zv::json INTERFACE IMPORTED GLOBAL)
set_target_properties(zv::json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_zv_include}")

# The licence texts that build-deps.sh keeps in the prefix, one entry for each library linked
# into the executable. ISA-L's is there, and required, exactly when its library is.
set(_zv_licenses "${_zv_deps}/share/licenses")
set(ZV_THIRD_PARTY_NOTICES
    "Tcl=${_zv_licenses}/tcl/license.terms"
    "LibTomMath (part of Tcl)=${_zv_licenses}/libtommath/LICENSE"
    "Tk=${_zv_licenses}/tk/license.terms"
    "libzip=${_zv_licenses}/libzip/LICENSE"
    "zlib=${_zv_licenses}/zlib/copyright"
    "JSON for Modern C++ (nlohmann-json)=${_zv_licenses}/nlohmann-json/copyright"
    "mingw-w64 runtime (C runtime start-up, libmingwex, winpthreads)=${_zv_licenses}/mingw-w64/copyright")
if(EXISTS "${_zv_deps}/lib/libisal.a")
    list(APPEND ZV_THIRD_PARTY_NOTICES
         "Intel(R) Intelligent Storage Acceleration Library (ISA-L)=${_zv_licenses}/isa-l/LICENSE")
endif()
foreach(_zv_notice IN LISTS ZV_THIRD_PARTY_NOTICES)
    string(REGEX REPLACE "^[^=]+=" "" _zv_file "${_zv_notice}")
    _zv_require("${_zv_file}")
endforeach()

unset(_zv_file)
unset(_zv_notice)
unset(_zv_licenses)
