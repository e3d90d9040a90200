#include "system/deferred_removal.h"
#include "system/windows_support.h"

namespace zv {

RemovalRunner removal_runner(const RemovalScript& names, unsigned long pid) {
    return {".cmd", cmd_removal_script(names, pid), system_tool("cmd.exe"), {"/c"}};
}

}  // namespace zv
