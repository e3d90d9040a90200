// The system's standard message boxes, titled with the product name, each owned by a hidden
// top-level window created for it and destroyed when it closes.
#pragma once

#include <string>

namespace zv {

bool ask_yes_no_box(const std::string& question);
void show_info_box(const std::string& message);
void show_error_box(const std::string& message);

}  // namespace zv
