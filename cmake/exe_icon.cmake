# Makes the icon that Explorer shows for the installer's file: every size it asks for, from 16 to
# 256 pixels, from the largest of the given pictures (the most pixels; the first of equals),
# centred on a transparent square. The same pictures always give the same bytes.
#
#   cmake -DCONVERT=<ImageMagick's convert> -DOUTPUT=<file.ico> -DPICTURES=<png>[|<png>...]
#         -P cmake/exe_icon.cmake
#
# The pictures are separated by "|", which passes through a build rule unharmed (";" does not).
cmake_minimum_required(VERSION 3.25)

set(sizes 256 128 96 64 48 40 32 24 20 16)
foreach(required CONVERT OUTPUT PICTURES)
    if(NOT ${required})
        message(FATAL_ERROR "exe_icon.cmake: ${required} is not set")
    endif()
endforeach()

string(REPLACE "|" ";" PICTURES "${PICTURES}")
set(largest "")
set(largest_pixels -1)
set(largest_side 0)
foreach(picture IN LISTS PICTURES)
    if(NOT picture)
        continue()
    endif()
    execute_process(COMMAND ${CONVERT} ${picture} -format "%w %h" info:
                    OUTPUT_VARIABLE size RESULT_VARIABLE failed ERROR_VARIABLE error)
    if(failed OR NOT size MATCHES "^([0-9]+) ([0-9]+)")
        message(FATAL_ERROR "not a picture ImageMagick can read: ${picture}\n${error}")
    endif()
    math(EXPR pixels "${CMAKE_MATCH_1} * ${CMAKE_MATCH_2}")
    if(pixels GREATER largest_pixels)
        set(largest ${picture})
        set(largest_pixels ${pixels})
        set(largest_side ${CMAKE_MATCH_1})
        if(CMAKE_MATCH_2 GREATER largest_side)
            set(largest_side ${CMAKE_MATCH_2})
        endif()
    endif()
endforeach()
if(NOT largest)
    message(FATAL_ERROR "exe_icon.cmake: no picture given")
endif()

string(REPLACE ";" "," size_list "${sizes}")
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
# No metadata, and no time stamps in the PNG that carries the 256-pixel image.
execute_process(
    COMMAND ${CONVERT} ${largest} -strip -background none -gravity center
            -extent ${largest_side}x${largest_side} -define png:exclude-chunks=date,time
            -define icon:auto-resize=${size_list} ICO:${OUTPUT}.partial
    RESULT_VARIABLE failed ERROR_VARIABLE error)
if(failed)
    message(FATAL_ERROR "the icon could not be made from ${largest}:\n${error}")
endif()
file(RENAME ${OUTPUT}.partial ${OUTPUT})
