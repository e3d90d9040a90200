#include "system/paths.h"

#include "system/text.h"

namespace zv {
namespace {

bool is_separator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

// A to Z in either case: whatever the locale takes for a letter, no other character names a drive.
bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool begins_like_drive(std::string_view text) {
    return text.size() >= 2 && is_drive_letter(text[0]) && text[1] == ':';
}

// Splits *rest* at separators, dropping empty and "." components.
void append_components(std::string_view rest, PathStyle style, std::vector<std::string>& out) {
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !is_separator(rest[end], style)) {
            ++end;
        }
        std::string_view part = rest.substr(start, end - start);
        if (!part.empty() && part != ".") {
            out.emplace_back(part);
        }
        start = end + 1;
    }
}

// The root as the inside test compares it: without regard to case, and a network root names the
// same share with or without its last separator (\\server\share is \\server\share\).
std::string comparable_root(std::string root, PathStyle style) {
    if (style == PathStyle::windows && root.size() > 2 && is_separator(root[0], style) &&
        is_separator(root[1], style) && is_separator(root.back(), style)) {
        root.pop_back();
    }
    return to_lower(root);
}

}  // namespace

char path_separator(PathStyle style) {
    return style == PathStyle::windows ? '\\' : '/';
}

PathParts split_path(std::string_view text, PathStyle style) {
    PathParts parts;
    const char sep = path_separator(style);
    std::string_view rest = text;
    if (style == PathStyle::posix) {
        if (!rest.empty() && rest.front() == '/') {
            parts.root = "/";
        }
    } else if (rest.size() >= 2 && is_separator(rest[0], style) && is_separator(rest[1], style)) {
        // "\\server\share", or a device prefix such as "\\?\C:": the first two components
        // belong to the root.
        std::vector<std::string> head;
        append_components(rest.substr(2), style, head);
        parts.root = std::string(2, sep);
        std::size_t taken = 0;
        for (; taken < head.size() && taken < 2; ++taken) {
            if (taken > 0) {
                parts.root += sep;
            }
            parts.root += head[taken];
        }
        // The separator after the names; a prefix without any name is the two separators alone.
        if (taken > 0 && (taken < head.size() || is_separator(text.back(), style))) {
            parts.root += sep;
        }
        parts.components.assign(head.begin() + static_cast<std::ptrdiff_t>(taken), head.end());
        return parts;
    } else if (begins_like_drive(rest)) {
        parts.root = std::string(rest.substr(0, 2));
        rest.remove_prefix(2);
        if (!rest.empty() && is_separator(rest.front(), style)) {
            parts.root += sep;
        }
    } else if (!rest.empty() && is_separator(rest.front(), style)) {
        parts.root = std::string(1, sep);
    }
    append_components(rest, style, parts.components);
    // A relative path whose first name begins like a drive ("C:") had a "." before it
    // (".\C:\x"), which stays: without it, the path would name that drive.
    if (style == PathStyle::windows && parts.root.empty() && !parts.components.empty() &&
        begins_like_drive(parts.components.front())) {
        parts.components.insert(parts.components.begin(), ".");
    }
    return parts;
}

std::string normalize_path(std::string_view text, PathStyle style) {
    const PathParts parts = split_path(text, style);
    std::string out = parts.root;
    const char sep = path_separator(style);
    for (std::size_t i = 0; i < parts.components.size(); ++i) {
        if (i > 0) {
            out += sep;
        }
        out += parts.components[i];
    }
    if (out.empty()) {
        return ".";
    }
    return out;
}

std::string join_path(std::string_view base, std::string_view relative, PathStyle style) {
    std::string out(base);
    if (!out.empty() && !is_separator(out.back(), style) &&
        !(style == PathStyle::windows && out.size() == 2 && is_drive_letter(out[0]) &&
          out[1] == ':')) {
        out += path_separator(style);
    }
    out += relative;
    return out;
}

bool is_root_path(std::string_view text, PathStyle style) {
    // "C:\", "\\server\share", "/"; also "C:" and "\", which name a drive's current folder and
    // the current drive's root.
    const PathParts parts = split_path(text, style);
    return parts.components.empty() && !parts.root.empty();
}

std::string last_component(std::string_view text, PathStyle style) {
    const PathParts parts = split_path(text, style);
    return parts.components.empty() ? std::string() : parts.components.back();
}

std::string parent_path(std::string_view text, PathStyle style) {
    PathParts parts = split_path(text, style);
    if (parts.components.empty()) {
        return normalize_path(text, style);
    }
    parts.components.pop_back();
    std::string out = parts.root;
    for (std::size_t i = 0; i < parts.components.size(); ++i) {
        if (i > 0) {
            out += path_separator(style);
        }
        out += parts.components[i];
    }
    return out.empty() ? "." : out;
}

bool is_same_or_inside(std::string_view path, std::string_view folder, PathStyle style) {
    const PathParts inner = split_path(path, style);
    const PathParts outer = split_path(folder, style);
    if (comparable_root(inner.root, style) != comparable_root(outer.root, style) ||
        inner.components.size() < outer.components.size()) {
        return false;
    }
    for (std::size_t i = 0; i < outer.components.size(); ++i) {
        if (to_lower(inner.components[i]) != to_lower(outer.components[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace zv
