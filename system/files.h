// File-system helpers: entries, reading and writing files, paths. Paths are UTF-8 texts; failures
// of the system are thrown as std::system_error whose text names the path and carries the system's
// description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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
