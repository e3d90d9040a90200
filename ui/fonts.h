// The fonts that the installer carries, registered for this process only.
#pragma once

#include <string_view>

namespace zv {

class WindowResources;

// Registers each font of the window that *resources* hold, from memory, so that the window's font
// families resolve; nothing else on the system sees them and no font file is written anywhere.
// Failures are ignored: a family that does not resolve falls back as the toolkit does for an
// unknown family. Call it before any widget or font is created; the fonts of the first call stay
// registered for the process's whole life.
void load_private_fonts(const WindowResources& resources);

// Registers one font, given as the contents of its file, for this process only; false when the
// system refused it. *font_file* must stay valid for as long as the process runs. Where the
// toolkit finds fonts only through the system's own configuration, this does nothing.
bool register_private_font(std::string_view font_file);

}  // namespace zv
