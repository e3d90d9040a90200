// The command line: which of the three run modes the process is in, and its folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zv {

enum class RunMode { window, uninstall, smoke_install };

struct Invocation {
    RunMode mode = RunMode::window;
    // The folder as given, in normal form; empty when the default installation folder applies.
    std::optional<std::string> target;
    bool quiet = false;

    bool operator==(const Invocation&) const = default;
};

// Scans the arguments that follow the program path. Options are whole arguments compared
// exactly; anything that fits no rule is ignored.
Invocation scan_arguments(const std::vector<std::string>& arguments);

}  // namespace zv
