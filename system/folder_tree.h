// Whole folder trees: the size of what one holds, and its removal. Links inside a tree are never
// followed. Paths are UTF-8 texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zv {

// The sum of the sizes of all files under *folder*; empty when any of it cannot be read.
std::optional<std::uint64_t> tree_size(const std::string& folder);

// Removes the tree *path*, skipping every file or folder that cannot be removed. Links and
// junctions inside the tree are removed themselves; what they point to is never touched. The
// removal never crosses into another file system: a folder that something is mounted on stays,
// with what is mounted there.
void remove_tree_best_effort(const std::string& path) noexcept;

}  // namespace zv
