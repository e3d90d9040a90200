#include "app/arguments.h"

#include <algorithm>

#include "system/paths.h"

namespace zv {

Invocation scan_arguments(const std::vector<std::string>& arguments) {
    Invocation invocation;
    const auto find = [&arguments](const char* option) {
        return std::find(arguments.begin(), arguments.end(), option);
    };

    // In both modes the folder is the first argument after the mode's option that does not begin
    // with "--": an option is never taken for a folder.
    const auto folder_after = [&arguments](std::vector<std::string>::const_iterator option) {
        return std::find_if(option + 1, arguments.end(),
                            [](const std::string& arg) { return arg.rfind("--", 0) != 0; });
    };

    if (auto uninstall = find("--uninstall"); uninstall != arguments.end()) {
        invocation.mode = RunMode::uninstall;
        invocation.quiet = find("--quiet") != arguments.end();
        auto folder = folder_after(uninstall);
        if (folder != arguments.end() && !folder->empty()) {
            invocation.target = normalize_path(*folder);
        }
        return invocation;
    }

    if (auto smoke = find("--smoke-install"); smoke != arguments.end()) {
        invocation.mode = RunMode::smoke_install;
        // An empty folder argument is the current folder (".").
        if (auto folder = folder_after(smoke); folder != arguments.end()) {
            invocation.target = normalize_path(*folder);
        }
        return invocation;
    }

    return invocation;
}

}  // namespace zv
