#include "system/environment.h"

#include "system/paths.h"

namespace zv {

std::string expand_home(const std::string& path) {
    const auto is_separator = [](char c) {
        return c == '/' || c == path_separator(native_path_style());
    };
    if (path.empty() || path.front() != '~' || (path.size() > 1 && !is_separator(path[1]))) {
        return path;
    }
    return normalize_path(join_path(home_dir(), std::string_view(path).substr(1)));
}

}  // namespace zv
