// Fonts added from memory are private to the process and cannot be enumerated. Tk asks for a
// family by enumerating first, but when that finds nothing (and the name is none of its own
// aliases) it still creates the font under the name asked for, and the system's font mapper
// finds a private font by that name: the families resolve, and no font file is ever written.
#include <windows.h>

#include "ui/fonts.h"

namespace zv {

bool register_private_font(std::string_view font_file) {
    DWORD fonts = 0;
    return AddFontMemResourceEx(const_cast<char*>(font_file.data()),
                                static_cast<DWORD>(font_file.size()), nullptr, &fonts) != nullptr &&
           fonts > 0;
}

}  // namespace zv
