#include "system/running_apps.h"

#include <set>

namespace zv {

std::string app_list_text(const std::vector<RunningProcess>& processes) {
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
        if (!text.empty()) {
            text += '\n';
        }
        text += "• " + name;
    }
    return text;
}

}  // namespace zv
