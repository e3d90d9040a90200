#include "ui/fonts.h"

#include <array>
#include <string_view>

#include "install/locations.h"
#include "system/files.h"

namespace zv {
namespace {

// Every font file the window may use, in the order they are registered. The installer carries
// only some of them; the others are skipped.
constexpr std::array<std::string_view, 6> WINDOW_FONT_FILES = {
    "Inter-Variable.ttf",   "SpaceGrotesk-Variable.ttf",      "Rajdhani-Light.ttf",
    "Rajdhani-Regular.ttf", "Orbitron-VariableFont_wght.ttf", "Rajdhani-SemiBold.ttf"};

}  // namespace

void load_private_fonts() {
    for (std::string_view name : WINDOW_FONT_FILES) {
        const std::string path = resource_path(name);
        if (path_exists(path)) {
            register_private_font(path);
        }
    }
}

}  // namespace zv
