// What the Windows bodies of the file modules share: the facts of an entry, its removal, and the
// listing of a folder. Included by *_win.cpp files only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv {

// What the system tells of one file: its kind, how many names it has and its identity.
struct FileFacts {
    DWORD attributes = 0;
    DWORD links = 0;
    DWORD volume = 0;
    std::uint64_t index = 0;

    bool same_file(const FileFacts& other) const {
        return volume == other.volume && index == other.index;
    }
};

// The facts of the entry at *full* itself (a link or junction is not followed), or, with
// *follow*, of what it leads to; nothing when it cannot be reached.
std::optional<FileFacts> file_facts(const std::wstring& full, bool follow);

// Whether the entry shares its data with another name: a reparse point (symbolic link,
// junction) or a file with several hard links. Writing to it must replace the entry instead.
bool shares_data(const FileFacts& entry);

// Removes the entry at *full* itself: a file, a link to a file, or an empty folder or a link to a
// folder. False with the system's error set when that fails.
bool remove_entry(const std::wstring& full, DWORD attributes);

// One entry of a folder listing.
struct FolderEntry {
    std::wstring name;
    DWORD attributes;
    std::uint64_t size;
};

// The entries of *folder* (given in extended form), without "." and ".."; nothing when the
// folder cannot be listed.
std::optional<std::vector<FolderEntry>> folder_entries(const std::wstring& folder);

}  // namespace zv
