#include "system/deferred_removal.h"

namespace zv {

RemovalRunner removal_runner(const RemovalScript& names, unsigned long pid) {
    return {".sh", sh_removal_script(names, pid), "/bin/sh", {}};
}

}  // namespace zv
