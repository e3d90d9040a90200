#include "system/error.h"

#include <exception>

namespace zv {

std::system_error system_failure(const std::error_code& code, const std::string& context) {
    return std::system_error(code, context);
}

void rethrow_as(const std::string& message) {
    std::throw_with_nested(InstallerError(message));
}

}  // namespace zv
