cmake_minimum_required(VERSION 3.25)
# Checks that each folder of the program includes headers only of its own folder and the folders
# below it: cmake -DSOURCE_DIR=<checkout> -DLAYERS=<folders, lowest first> -P check_layers.cmake
# Headers of resources/ (data shared with the resource scripts) may be included anywhere.
string(REPLACE "|" ";" layers "${LAYERS}")
set(faults)
set(allowed resources)
foreach(layer IN LISTS layers)
    list(APPEND allowed ${layer})
    file(GLOB files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    foreach(file IN LISTS files)
        # Any spelling the compiler takes: blanks around the "#", quotes or angle brackets (the
        # checkout's root is on the include path). A quoted include names a folder of the checkout;
        # one in angle brackets counts only when it names a layer (<sys/stat.h> is the system's).
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">/]+)/.*$" "\\1;\\2"
                                 include "${line}")
            list(GET include 0 bracket)
            list(GET include 1 folder)
            if(bracket STREQUAL "<" AND NOT folder IN_LIST layers)
                continue()
            endif()
            if(NOT folder IN_LIST allowed)
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
                list(APPEND faults "${shown}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes of a folder above the including one:\n  ${text}")
endif()
message(STATUS "Each of ${LAYERS} includes only its own headers and those below it.")
