// The fonts that the installer carries, registered for this process only.
#pragma once

#include <string>

namespace zv {

// Registers each font file of the window that the resources hold, so that the window's font
// families resolve; nothing else on the system sees them. Failures are ignored: a family that
// does not resolve falls back as the toolkit does for an unknown family. Call it before any
// widget or font is created.
void load_private_fonts();

// Registers one font file for this process; false when the system refused it. Where the
// toolkit finds fonts only through the system's own configuration, this does nothing.
bool register_private_font(const std::string& path);

}  // namespace zv
