// The path normal form and the "same or inside" test, in both path styles.
//
// The input is one or more path texts separated by NUL bytes (a NUL ends a path text on every
// system). Each text is normalized; consecutive texts are also compared as a path and a folder.

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "system/paths.h"
#include "system/text.h"

namespace zv {
namespace {

using fuzz::shown;

std::string style_name(PathStyle style) {
    return style == PathStyle::windows ? "windows" : "posix";
}

bool is_separator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

// A network root that lacks the server or the share ("\\server\", "\\"): it names no folder,
// and a component joined to it is taken for the missing share.
bool is_incomplete_network_root(const std::string& root, PathStyle style) {
    if (style != PathStyle::windows || root.size() < 2 || !is_separator(root[0], style) ||
        !is_separator(root[1], style)) {
        return false;
    }
    std::size_t names = 0;
    bool in_name = false;
    for (std::size_t i = 2; i < root.size(); ++i) {
        if (is_separator(root[i], style)) {
            in_name = false;
        } else if (!in_name) {
            in_name = true;
            ++names;
        }
    }
    return names < 2;
}

// Whether a component begins like a drive ("C:"), which it becomes when nothing stands before it.
bool reads_as_drive(const std::string& component) {
    return component.size() >= 2 && component[1] == ':' &&
           ((component[0] >= 'A' && component[0] <= 'Z') ||
            (component[0] >= 'a' && component[0] <= 'z'));
}

void check_normal_form(const std::string& text, PathStyle style) {
    const std::string normal = normalize_path(text, style);
    const auto context = [&] {
        return style_name(style) + " \"" + shown(text) + "\" -> \"" + shown(normal) + "\"";
    };
    ZV_FUZZ_CHECK(!normal.empty(), context());
    ZV_FUZZ_CHECK(normalize_path(normal, style) == normal, context());

    // The normal form keeps the root and every component.
    const PathParts parts = split_path(text, style);
    const PathParts normal_parts = split_path(normal, style);
    ZV_FUZZ_CHECK(normal_parts.root == parts.root && normal_parts.components == parts.components,
                  context());
    // No component is empty or ".", except a "." that keeps a relative first name such as
    // "C:x" from naming a drive.
    for (std::size_t i = 0; i < normal_parts.components.size(); ++i) {
        const std::string& component = normal_parts.components[i];
        ZV_FUZZ_CHECK(!component.empty(), context());
        ZV_FUZZ_CHECK(component != "." || (i == 0 && style == PathStyle::windows &&
                                           normal_parts.components.size() > 1 &&
                                           reads_as_drive(normal_parts.components[1])),
                      context());
        for (const char c : component) {
            ZV_FUZZ_CHECK(!is_separator(c, style), context());
        }
    }
    // A trailing separator is kept only after a root.
    ZV_FUZZ_CHECK(!is_separator(normal.back(), style) || is_root_path(normal, style), context());
    ZV_FUZZ_CHECK(is_root_path(normal, style) ==
                      (normal_parts.components.empty() && !normal_parts.root.empty()),
                  context());
    ZV_FUZZ_CHECK(is_same_or_inside(normal, normal, style), context());
    ZV_FUZZ_CHECK(
        last_component(normal, style) ==
            (normal_parts.components.empty() ? std::string() : normal_parts.components.back()),
        context());

    if (!normal_parts.components.empty()) {
        // The parent holds the path, and not the other way round.
        const std::string parent = parent_path(normal, style);
        const PathParts parent_parts = split_path(parent, style);
        // (The "." kept before a name like "C:x" goes with that name.)
        std::vector<std::string> above(normal_parts.components.begin(),
                                       normal_parts.components.end() - 1);
        if (above == std::vector<std::string>{"."}) {
            above.clear();
        }
        ZV_FUZZ_CHECK(parent_parts.root == normal_parts.root && parent_parts.components == above,
                      context() + ", parent \"" + shown(parent) + "\"");
        ZV_FUZZ_CHECK(
            is_same_or_inside(normal, parent, style) && !is_same_or_inside(parent, normal, style),
            context() + ", parent \"" + shown(parent) + "\"");

        // A sibling whose name merely begins with the path's last name lies beside it.
        const std::string sibling = normal + " Old";
        ZV_FUZZ_CHECK(!is_same_or_inside(sibling, normal, style) &&
                          !is_same_or_inside(normal, sibling, style),
                      context() + ", sibling \"" + shown(sibling) + "\"");
    }

    if (!is_incomplete_network_root(normal_parts.root, style)) {
        // A name joined to a folder lies inside it, one level down.
        for (const char* name : {"Zorvik Velnor"}) {
            const std::string joined = normalize_path(join_path(normal, name, style), style);
            const auto join_context = [&] {
                return context() + ", joined \"" + shown(joined) + "\"";
            };
            ZV_FUZZ_CHECK(is_same_or_inside(joined, normal, style), join_context());
            ZV_FUZZ_CHECK(!is_same_or_inside(normal, joined, style), join_context());
            ZV_FUZZ_CHECK(last_component(joined, style) == name, join_context());
            ZV_FUZZ_CHECK(is_same_or_inside(joined, parent_path(joined, style), style),
                          join_context());
        }
    }
}

void check_folder_relation(const std::string& path_text, const std::string& folder_text,
                           PathStyle style) {
    const std::string path = normalize_path(path_text, style);
    const std::string folder = normalize_path(folder_text, style);
    const bool inside = is_same_or_inside(path, folder, style);
    const auto context = [&] {
        return style_name(style) + " path \"" + shown(path) + "\", folder \"" + shown(folder) +
               "\", inside " + (inside ? "yes" : "no");
    };
    // Letter case does not matter.
    ZV_FUZZ_CHECK(is_same_or_inside(to_lower(path), folder, style) == inside, context());
    ZV_FUZZ_CHECK(is_same_or_inside(path, to_lower(folder), style) == inside, context());
    if (!inside) {
        return;
    }
    // Inside means below the folder component for component, in any letter case.
    const PathParts path_parts = split_path(path, style);
    const PathParts folder_parts = split_path(folder, style);
    ZV_FUZZ_CHECK(folder_parts.components.size() <= path_parts.components.size(), context());
    for (std::size_t i = 0; i < folder_parts.components.size(); ++i) {
        ZV_FUZZ_CHECK(to_lower(path_parts.components[i]) == to_lower(folder_parts.components[i]),
                      context());
    }
    // What lies inside the path lies inside the folder too.
    if (!is_incomplete_network_root(split_path(path, style).root, style)) {
        const std::string below = normalize_path(join_path(path, "x", style), style);
        ZV_FUZZ_CHECK(is_same_or_inside(below, folder, style), context());
    }
    // Each inside the other: the same folder, component for component.
    if (is_same_or_inside(folder, path, style)) {
        ZV_FUZZ_CHECK(split_path(path, style).components.size() ==
                          split_path(folder, style).components.size(),
                      context());
    }
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zv;
    const std::vector<std::string> texts = fuzz::split(fuzz::as_text(data, size), '\0');
    for (const PathStyle style : {PathStyle::windows, PathStyle::posix}) {
        for (const std::string& text : texts) {
            check_normal_form(text, style);
        }
        for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
            check_folder_relation(texts[i], texts[i + 1], style);
            check_folder_relation(texts[i + 1], texts[i], style);
        }
    }
    return 0;
}
