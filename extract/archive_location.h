// Where the payload archive lies, decided once when the installer starts.
#pragma once

#include <optional>
#include <string>

#include "package/package_format.h"

namespace zv {

// An archive: the whole of *file*, or the stretch *span* of it (the payload that a packaged
// installer carries inside its own file).
struct ArchiveLocation {
    std::string file;
    std::optional<FileSpan> span = std::nullopt;
};

}  // namespace zv
