# Assembles the third-party notices that the installer carries and that ship beside it: each
# library's or font's own licence file, as it is, under a heading. Run at build time:
#
#   cmake -DOUTPUT=<file> "-DENTRIES=<heading>=<licence file>|..." -P cmake/notices.cmake
#
# Entries that name the same licence file share one section, under their headings joined. The
# text is UTF-8 with a byte order mark and Windows line ends, which every Notepad shows as meant.
# A missing or empty licence file fails the build: a notice is never left out silently.

cmake_minimum_required(VERSION 3.25)

if(NOT OUTPUT OR NOT DEFINED ENTRIES)
    message(FATAL_ERROR "usage: cmake -DOUTPUT=<file> -DENTRIES=<heading>=<file>|... -P notices.cmake")
endif()

# The notices are UTF-8 text, and so must each licence be: one in UTF-16 (as Notepad saves
# "Unicode") would be cut short at its first zero byte, and one in a legacy code page would put
# bytes into the text that no UTF-8 reader shows as meant.
string(ASCII 128 _cont_first)
string(ASCII 191 _cont_last)
string(ASCII 194 _lead2_first)
string(ASCII 223 _lead2_last)
string(ASCII 224 _lead3_first)
string(ASCII 239 _lead3_last)
string(ASCII 240 _lead4_first)
string(ASCII 244 _lead4_last)
string(ASCII 255 _byte_last)
set(_cont "[${_cont_first}-${_cont_last}]")
set(_utf8_sequence "[${_lead2_first}-${_lead2_last}]${_cont}|[${_lead3_first}-${_lead3_last}]${_cont}${_cont}|[${_lead4_first}-${_lead4_last}]${_cont}${_cont}${_cont}")
function(_check_utf8 file heading)
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
    string(FIND "${bytes}" " 00" zero)
    if(zero EQUAL -1)
        file(READ "${file}" text)
        string(REGEX REPLACE "${_utf8_sequence}" "" rest "${text}")
    endif()
    if(NOT zero EQUAL -1 OR rest MATCHES "[${_cont_first}-${_byte_last}]")
        message(FATAL_ERROR "The licence file ${file} (for ${heading}) is not UTF-8 text")
    endif()
endfunction()

string(REPLACE "|" ";" _entries "${ENTRIES}")
set(_files)
foreach(_entry IN LISTS _entries)
    if(NOT _entry MATCHES "^([^=]+)=(.+)$")
        message(FATAL_ERROR "A notice must be given as <heading>=<licence file>, not \"${_entry}\"")
    endif()
    set(_heading "${CMAKE_MATCH_1}")
    set(_file "${CMAKE_MATCH_2}")
    if(NOT EXISTS "${_file}" OR IS_DIRECTORY "${_file}")
        message(FATAL_ERROR "No licence file ${_file} (for ${_heading})")
    endif()
    file(SIZE "${_file}" _size)
    if(_size EQUAL 0)
        message(FATAL_ERROR "The licence file ${_file} (for ${_heading}) is empty")
    endif()
    _check_utf8("${_file}" "${_heading}")
    string(SHA256 _id "${_file}")
    if(NOT DEFINED _heading_${_id})
        list(APPEND _files "${_file}")
        set(_heading_${_id} "${_heading}")
    elseif(NOT _heading_${_id} STREQUAL _heading)
        string(APPEND _heading_${_id} ", ${_heading}")
    endif()
endforeach()

string(ASCII 239 187 191 _bom)
set(_rule "================================================================================")
string(CONCAT _text
    "THIRD-PARTY NOTICES\n"
    "\n"
    "Zorvik Velnor Setup contains the following third-party software and fonts. Each is\n"
    "distributed under its own licence, reproduced below as its authors or its packagers\n"
    "provide it.\n"
    "\n")
foreach(_file IN LISTS _files)
    string(SHA256 _id "${_file}")
    string(APPEND _text "  - ${_heading_${_id}}\n")
endforeach()
foreach(_file IN LISTS _files)
    string(SHA256 _id "${_file}")
    file(READ "${_file}" _licence)
    # A byte order mark belongs to the start of a file, not to the middle of the notices.
    string(REGEX REPLACE "^${_bom}" "" _licence "${_licence}")
    string(REPLACE "\r\n" "\n" _licence "${_licence}")
    string(REGEX REPLACE "\n+$" "" _licence "${_licence}")
    string(APPEND _text "\n${_rule}\n${_heading_${_id}}\n${_rule}\n\n${_licence}\n")
endforeach()
string(REPLACE "\n" "\r\n" _text "${_text}")

# Written beside its final name and moved into place: the build never sees half a file.
file(WRITE "${OUTPUT}.part" "${_bom}${_text}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
