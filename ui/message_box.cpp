#include "ui/message_box.h"

#include <iostream>

namespace zv {

bool ask_yes_no_box(const std::string& question) {
    std::cerr << question << '\n';
    return false;
}

void show_info_box(const std::string& message) {
    std::cerr << message << '\n';
}

void show_error_box(const std::string& message) {
    std::cerr << message << '\n';
}

}  // namespace zv
