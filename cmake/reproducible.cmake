# The same commit builds the same Windows executable, byte for byte, wherever and whenever it is
# built (README, "Checking that a build is reproducible"):
#
#   ZV_SOURCE_DATE_EPOCH   the time every generated archive entry gets (the demo payload): the
#                          SOURCE_DATE_EPOCH environment variable when set, else the time of the
#                          checked-out commit, else a fixed date for a tree without its history
#
# and, in the cross build, source paths written relative to the source and build folders (for
# __FILE__ and debug information) and no link time in the PE header. Static libraries need
# nothing: Debian's ar writes zero times and owners by default. The Windows dependencies are made
# the same way by scripts/windows/build-deps.sh.

include_guard(GLOBAL)

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(ZV_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    find_program(ZV_GIT git)
    set(_zv_commit_time "")
    if(ZV_GIT AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
        execute_process(
            COMMAND "${ZV_GIT}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
            OUTPUT_VARIABLE _zv_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(_zv_commit_time MATCHES "^[0-9]+$")
        set(ZV_SOURCE_DATE_EPOCH "${_zv_commit_time}")
    else()
        # 2000-01-01 00:00 UTC, as the packed Tcl/Tk script library's entries.
        set(ZV_SOURCE_DATE_EPOCH 946684800)
        message(STATUS "No commit time found: generated archives are dated 2000-01-01")
    endif()
    unset(_zv_commit_time)
endif()

# Kept beside the build, so that a second build can be given the same time (the release tests'
# rebuild in another folder).
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/source-date-epoch.txt" CONTENT "${ZV_SOURCE_DATE_EPOCH}\n")

if(WIN32)
    # The build folder may lie inside the source folder: it is mapped last, so that it wins.
    add_compile_options(
        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
    add_link_options(-Wl,--no-insert-timestamp)
endif()
