// The three run modes and what each turns its outcome into: exit status, marker lines, boxes.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zv {

// Where the installer's resources come from: files beside the program, or the data that the
// packaged installer carries inside its own file.
enum class Packaging { loose, packaged };

// Runs the mode chosen by *arguments* (those after the program path) and returns the exit status.
// Marker lines go to *out*, the unattended mode's failure text to *err*. A packaged installer
// checks what it carries and reads its small files into memory before a mode that installs
// starts; when that fails, the unattended mode reports it on *err*, the window mode in an error
// box, and the status is 1. When the window cannot start, the reason goes to *err* and, where the
// system has one, into its own error box.
int run_installer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                  Packaging packaging = Packaging::loose);

}  // namespace zv
