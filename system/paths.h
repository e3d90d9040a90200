// Path texts and their normal form.
//
// Paths travel through the installer as UTF-8 texts. A path taken from the user or the command
// line is put into the normal form before use: separators made uniform, repeated separators
// collapsed, "." components dropped (but the one that keeps ".\C:x" from naming a drive), a
// trailing separator dropped except after a root, an empty text becoming ".". ".." components
// stay and nothing is made absolute.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

enum class PathStyle {
    windows,  // backslashes, drive roots ("C:\"), UNC roots ("\\server\share")
    posix,    // forward slashes, "/" root
};

// The style of the system the program was built for.
PathStyle native_path_style();

char path_separator(PathStyle style);

std::string normalize_path(std::string_view text, PathStyle style);
inline std::string normalize_path(std::string_view text) {
    return normalize_path(text, native_path_style());
}

// *base* followed by one separator and *relative* (no separator is doubled after a root).
std::string join_path(std::string_view base, std::string_view relative, PathStyle style);
inline std::string join_path(std::string_view base, std::string_view relative) {
    return join_path(base, relative, native_path_style());
}

// Splits a path into its root ("C:\", "\\server\share\", "/", or "") and its components, which
// are never empty and never ".", except a "." that keeps a relative first name such as "C:x" from
// reading as a drive.
struct PathParts {
    std::string root;
    std::vector<std::string> components;
};
PathParts split_path(std::string_view text, PathStyle style);

// Whether *text* names a root only: a drive root, the root of a network share, or "/".
bool is_root_path(std::string_view text, PathStyle style);
inline bool is_root_path(std::string_view text) {
    return is_root_path(text, native_path_style());
}

// The last component of a normalized path ("" for a root).
std::string last_component(std::string_view text, PathStyle style);
inline std::string last_component(std::string_view text) {
    return last_component(text, native_path_style());
}

// The parent of a normalized path: "a\b" gives "a", "a" gives ".", a root gives itself.
std::string parent_path(std::string_view text, PathStyle style);
inline std::string parent_path(std::string_view text) {
    return parent_path(text, native_path_style());
}

// Whether *path* equals *folder* or lies below it, comparing whole components without regard to
// case. Both are expected in normal form and made absolute in the same way.
bool is_same_or_inside(std::string_view path, std::string_view folder, PathStyle style);
inline bool is_same_or_inside(std::string_view path, std::string_view folder) {
    return is_same_or_inside(path, folder, native_path_style());
}

}  // namespace zv
