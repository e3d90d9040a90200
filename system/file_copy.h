// Copies of files that keep their times and attributes, one of them made ahead of time, and the
// download mark that a copy carries along. Paths are UTF-8 texts; failures of the system are
// thrown as std::system_error whose text names the path and carries the system's description.
#pragma once

#include <memory>
#include <string>

namespace zv {

// Copies *source* over *destination*, keeping the modification time and the attributes. A
// destination that shares its data with another name (as WriteMode::rewrite in system/files.h
// describes; the source itself among them) is replaced as an entry, so the copy never empties its
// own source. A destination that is the very file the source leads to already holds it: nothing
// is written.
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

}  // namespace zv
