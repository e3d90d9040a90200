#include "system/error.h"

#include <exception>

namespace zv {

std::system_error system_failure(const std::error_code& code, const std::string& context) {
    return std::system_error(code, context);
}

void throw_last_error(const std::string& context) {
    throw system_failure(last_system_error(), context);
}

void rethrow_as(const std::string& message) {
    std::throw_with_nested(InstallerError(message));
}

}  // namespace zv
