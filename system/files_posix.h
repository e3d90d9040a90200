// What the POSIX bodies of the file modules share: removing an entry, and opening a file to write
// it from its start without writing through to data that other names share. Included by
// *_posix.cpp files only.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace zv {

// Removes the entry *path* itself (a file, a link, or an empty folder), never what a link leads
// to; a missing entry is fine.
bool remove_entry(const std::string& path);

// What open_for_rewrite found at the destination.
constexpr int SAME_FILE_AS_SOURCE = -2;

// Opens *path* for writing from its start, creating it when missing. A symbolic link at that
// name, or a file that has other names as well (hard links), is removed and created anew rather
// than opened, so nothing is written through to data that other names share. When *source* is
// given and the destination turns out to be the very file it describes (only possible when the
// source is reached through a link), nothing is changed and SAME_FILE_AS_SOURCE is returned.
//
// An existing file is not truncated: the new contents overwrite it from the start, and the
// writer cuts off what is left beyond their end once it is done (*previous* receives the file's
// size). ext4 writes a file that was truncated to nothing out to the disk as soon as it is
// closed, which makes rewriting a file several times slower than writing over it.
int open_for_rewrite(const std::string& path, mode_t mode, const struct stat* source,
                     std::uint64_t& previous);

// Cuts off what is left of a file's earlier contents beyond the *size* bytes just written.
bool end_at(int fd, std::uint64_t size, std::uint64_t previous);

}  // namespace zv
