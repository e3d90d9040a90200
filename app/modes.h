// The three run modes and what each turns its outcome into: exit status, marker lines, boxes.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zv {

// Runs the mode chosen by *arguments* (those after the program path) and returns the exit status.
// Marker lines go to *out*, the unattended mode's failure text to *err*.
int run_installer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace zv
