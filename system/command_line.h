// Command lines as Windows programs split them (the rules of CommandLineToArgvW and the C runtime).
#pragma once

#include <string>

namespace zv {

// One command-line argument in double quotes, which the Windows command-line rules split back to
// *value*: every double quote escaped by a backslash, and the backslashes right before a double
// quote or at the end doubled (C:\ becomes "C:\\").
std::string quote_arg(const std::string& value);

// *value* as it stands when the rules give it back unchanged (not empty, no blank or double
// quote), else quote_arg(value).
std::string quote_arg_if_needed(const std::string& value);

}  // namespace zv
