#include "ui/running_window.h"

#include "install/identity.h"

namespace zv {

std::string running_window_name(unsigned long pid) {
    return std::string(PRODUCT_NAME) + " Setup " + std::to_string(pid);
}

}  // namespace zv
