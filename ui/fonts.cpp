#include "ui/fonts.h"

#include <array>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "install/carried_resources.h"

namespace zv {
namespace {

// Every font file the window may use, in the order they are registered. The installer carries
// only some of them; the others are skipped.
constexpr std::array<std::string_view, 6> WINDOW_FONT_FILES = {
    "Inter-Variable.ttf",   "SpaceGrotesk-Variable.ttf",      "Rajdhani-Light.ttf",
    "Rajdhani-Regular.ttf", "Orbitron-VariableFont_wght.ttf", "Rajdhani-SemiBold.ttf"};

}  // namespace

void load_private_fonts(const WindowResources& resources) {
    // Once per process; the registered fonts stay in memory for the process's whole life.
    static const std::list<std::string> loaded = [&resources] {
        std::list<std::string> fonts;
        for (std::string_view name : WINDOW_FONT_FILES) {
            if (std::optional<std::string> font = resources.read(name)) {
                fonts.push_back(std::move(*font));
                register_private_font(fonts.back());
            }
        }
        return fonts;
    }();
    (void)loaded;
}

}  // namespace zv
