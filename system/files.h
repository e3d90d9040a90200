// File-system helpers. Paths are UTF-8 texts; failures of the system are thrown as
// std::system_error whose text names the path and carries the system's description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv {

// Conversions between the UTF-8 path texts of the program and std::filesystem paths.
std::filesystem::path fs_path(const std::string& text);
std::string path_text(const std::filesystem::path& path);

// Whether an entry of any kind (file, folder, link, even a dangling one) exists at *path*.
bool path_exists(const std::string& path);
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);

// Whether *path* itself is a symbolic link or another redirection to elsewhere (a junction or any
// reparse point on Windows), whatever it points to. Recursive removal removes such an entry
// instead of descending into it.
bool is_link(const std::string& path);

// Creates *path* and its parents; an existing folder is fine.
void create_directories(const std::string& path);

// Removes *path* if it exists and is a regular file; every failure is ignored.
void remove_file_if_exists(const std::string& path) noexcept;

// Removes the folder *path* if it is empty; every failure is ignored.
void remove_empty_dir(const std::string& path) noexcept;

// Names of the entries directly inside *folder*; empty when it cannot be listed.
std::vector<std::string> list_directory(const std::string& folder);

// The sum of the sizes of all files under *folder*; empty when any of it cannot be read.
std::optional<std::uint64_t> tree_size(const std::string& folder);

// Removes the tree *path*, skipping every file or folder that cannot be removed. Links and
// junctions inside the tree are removed themselves; what they point to is never touched. The
// removal never crosses into another file system: a folder that something is mounted on stays,
// with what is mounted there.
void remove_tree_best_effort(const std::string& path) noexcept;

// How a file is opened for writing.
enum class WriteMode {
    // An existing file is rewritten from its start and ends where the new contents end. An entry
    // that shares its data with another name (a symbolic link or other reparse point, a file
    // with several hard links) is replaced as an entry instead: removed, then created anew, so
    // what it leads to is never changed.
    rewrite,
    // Whatever entry lies at the path is removed as an entry first (never followed), and the
    // file is created new; the creation fails if another entry appears there meanwhile.
    create_new,
};

// Writes *text* to *path* as it stands (no byte-order mark, no added line break), replacing an
// existing file as *mode* says.
void write_text_file(const std::string& path, const std::string& text,
                     WriteMode mode = WriteMode::rewrite);

// Reads a whole file.
std::string read_text_file(const std::string& path);

// Copies *source* over *destination*, keeping the modification time and the attributes. A
// destination that shares its data with another name (as WriteMode::rewrite describes; the
// source itself among them) is replaced as an entry, so the copy never empties its own source.
// A destination that is the very file the source leads to already holds it: nothing is written.
void copy_file_with_times(const std::string& source, const std::string& destination);

// A copy of a file that copy_file_with_times will place later, made ahead of that moment and out
// of sight: while it is made, no entry of any folder changes, and a copy that is never placed
// leaves nothing behind. Placing it then gives the finished copy its name. Where the system
// cannot hold an unnamed file in the folder, where an ordinary file at the name is cheaper to
// write over when the time comes, or where making the copy failed, placing it copies then.
class PreparedCopy {
  public:
    // Starts copying *source*, with its modification time and attributes, into an unnamed file
    // of the folder of *destination*, on a thread of its own. Nothing fails here.
    PreparedCopy(const std::string& source, const std::string& destination);
    // Waits for the copy and discards it unless it was placed.
    ~PreparedCopy();
    PreparedCopy(const PreparedCopy&) = delete;
    PreparedCopy& operator=(const PreparedCopy&) = delete;

    // Puts the copy at the destination with the outcome and the failures of
    // copy_file_with_times(source, destination) at this moment: a destination that copying
    // could not write, or that is the source itself, is left to copy_file_with_times; one that
    // it would write over, or replace as an entry, is replaced by the finished copy at once.
    void place();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Removes the mark that the file at *path* came from another computer (the Zone.Identifier
// stream that a browser puts on a download and that copying carries along), so that Windows does
// not warn each time it is started. A file without the mark, or on a file system without
// alternate streams, is left as it is; nothing to do on other systems.
void remove_download_mark(const std::string& path);

// *path* made absolute with links resolved; a missing tail is kept as written.
std::string resolve_path(const std::string& path);

// *path* made absolute against the current folder. Links are not resolved, except on the way to
// a ".." component, which leaves the path: it names where the system finds the folder above.
std::string absolute_path(const std::string& path);

// A file opened for reading in chunks.
class InputFile {
  public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to *size* bytes; 0 at the end of the file.
    std::size_t read(void* buffer, std::size_t size);
    // Moves to *offset* bytes from the start; the next read begins there.
    void seek(std::uint64_t offset);
    std::uint64_t size() const;

  private:
    std::string path_;
    std::intptr_t handle_;
};

// A file opened for writing, created or rewritten from its start as *mode* says.
class OutputFile {
  public:
    explicit OutputFile(const std::string& path, WriteMode mode = WriteMode::rewrite);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const void* data, std::size_t size);
    // Ends the file where the written contents end and closes it, reporting a failure to do so;
    // the destructor closes silently.
    void close();

  private:
    std::string path_;
    std::intptr_t handle_;
    std::uint64_t written_ = 0;   // bytes written so far
    std::uint64_t previous_ = 0;  // the size of the file that was there, where it is kept
};

}  // namespace zv
