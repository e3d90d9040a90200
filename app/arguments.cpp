#include "app/arguments.h"

#include <algorithm>

#include "install/paths.h"

namespace zv {

Invocation scan_arguments(const std::vector<std::string>& arguments) {
    Invocation invocation;
    const auto find = [&arguments](const char* option) {
        return std::find(arguments.begin(), arguments.end(), option);
    };

    if (auto uninstall = find("--uninstall"); uninstall != arguments.end()) {
        invocation.mode = RunMode::uninstall;
        invocation.quiet = find("--quiet") != arguments.end();
        auto folder = std::find_if(uninstall + 1, arguments.end(),
                                   [](const std::string& arg) { return arg.rfind("--", 0) != 0; });
        if (folder != arguments.end() && !folder->empty()) {
            invocation.target = normalize_path(*folder);
        }
        return invocation;
    }

    if (auto smoke = find("--smoke-install"); smoke != arguments.end()) {
        invocation.mode = RunMode::smoke_install;
        if (smoke + 1 != arguments.end()) {
            invocation.target = normalize_path(*(smoke + 1));
        }
        return invocation;
    }

    return invocation;
}

}  // namespace zv
