#include <cerrno>

#include "system/error.h"

namespace zv {

std::error_code last_system_error() {
    return {errno, std::generic_category()};
}

bool is_access_denied(const std::error_code& code) {
    if (code.category() != std::generic_category() && code.category() != std::system_category()) {
        return false;
    }
    switch (code.value()) {
        case EACCES:
        case EPERM:
        case EISDIR:   // a folder stands where the file should be
        case ETXTBSY:  // an executable that is running
        case EROFS:
            return true;
        default:
            return false;
    }
}

}  // namespace zv
