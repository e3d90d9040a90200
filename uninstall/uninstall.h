// The removal of one installation.
#pragma once

#include <functional>
#include <string>

namespace zv {

// The questions and the closing note of an interactive uninstall.
struct UninstallDialogs {
    std::function<bool(const std::string& question)> ask_yes_no;
    std::function<void(const std::string& message)> inform;
};

// Removes the installation in *target*. With *quiet* nothing is asked or shown and *dialogs* may
// be null. Returns normally when done and when the user declined a question.
void perform_uninstall(const std::string& target, bool quiet, const UninstallDialogs* dialogs);

}  // namespace zv
