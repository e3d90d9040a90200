#include "install/suite_processes.h"

#include <set>

#include "install/identity.h"

namespace zv {

std::vector<RunningProcess> running_zorvik_processes(const std::string& target) {
    return running_processes(APPLICATION_NAMES, target);
}

std::string app_list(const std::vector<RunningProcess>& processes) {
    std::set<std::string> names;
    for (const RunningProcess& process : processes) {
        if (!process.name.empty()) {
            names.insert(process.name);
        }
    }
    if (names.empty()) {
        return "• Zorvik applications";
    }
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "• " : "\n• ") + name;
    }
    return text;
}

}  // namespace zv
