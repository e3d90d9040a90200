#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "system/files_win.h"
#include "system/folder_tree.h"
#include "system/windows_support.h"

namespace zv {
namespace {

std::optional<std::uint64_t> size_below(const std::wstring& folder) {
    const auto entries = folder_entries(folder);
    if (!entries) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    for (const FolderEntry& entry : *entries) {
        if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            continue;  // a link: neither counted nor followed
        }
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            const auto inner = size_below(folder + L"\\" + entry.name);
            if (!inner) {
                return std::nullopt;
            }
            total += *inner;
        } else {
            total += entry.size;
        }
    }
    return total;
}

void remove_tree_at(const std::wstring& path) noexcept {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileW(path.c_str());  // for a link to a file, the link
        return;
    }
    // A junction or a link to a folder is removed itself; what it leads to is never entered.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        if (const auto entries = folder_entries(path)) {
            for (const FolderEntry& entry : *entries) {
                remove_tree_at(path + L"\\" + entry.name);
            }
        }
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace

std::optional<std::uint64_t> tree_size(const std::string& folder) {
    return size_below(extended_path(folder));
}

void remove_tree_best_effort(const std::string& path) noexcept {
    try {
        remove_tree_at(extended_path(path));
    } catch (const std::exception&) {
        // Only building the path can throw (out of memory): nothing removed.
    }
}

}  // namespace zv
