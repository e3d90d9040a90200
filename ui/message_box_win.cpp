#include <windows.h>

#include "install/identity.h"
#include "system/windows_support.h"
#include "ui/message_box.h"

namespace zv {

bool show_system_error_box(const std::string& message) {
    return MessageBoxW(nullptr, widen(message).c_str(), widen(PRODUCT_NAME).c_str(),
                       MB_OK | MB_ICONERROR | MB_SETFOREGROUND) != 0;
}

}  // namespace zv
