# Cross toolchain for the shipped Windows x64 executable: Debian's mingw-w64 compilers, the
# "posix" thread model (the win32 variant has no std::thread/std::mutex), and a fully static
# runtime so that the result imports only Windows' own DLLs.
#
# Use:  cmake -S . -B build-windows --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake"
# (an absolute path: CMake reads a relative one against the build folder)
#
# The third-party libraries (static Tcl/Tk, libzip, ...) live in a prefix built by
# scripts/windows/build-deps.sh. CMake finds it through ZORVIK_WINDOWS_DEPS (cache variable or
# environment variable), or else by the same default the script uses.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ZV_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZV_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${ZV_MINGW_TRIPLET}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${ZV_MINGW_TRIPLET}-ranlib CACHE FILEPATH "Archive indexer")

# Static C and C++ runtimes, static winpthreads: nothing but Windows' DLLs at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Where the Windows dependencies are: ZORVIK_WINDOWS_DEPS (cache or environment variable), or
# else the default prefix of scripts/windows/build-deps.sh, which only that script can name (it
# carries a hash of the script).
if(NOT ZORVIK_WINDOWS_DEPS)
    if(DEFINED ENV{ZORVIK_WINDOWS_DEPS})
        set(ZORVIK_WINDOWS_DEPS "$ENV{ZORVIK_WINDOWS_DEPS}")
    else()
        execute_process(
            COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/build-deps.sh"
                    --print-prefix
            OUTPUT_VARIABLE ZORVIK_WINDOWS_DEPS
            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
    # Deliberately not cached: a changed script names a new prefix on the next configure.
endif()
# try_compile projects get the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORVIK_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH "${ZORVIK_WINDOWS_DEPS}" /usr/${ZV_MINGW_TRIPLET})

# Programs (tclsh, code generators) come from the build machine; libraries, headers and CMake
# packages only from the Windows roots above.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
