#include "uninstall/uninstall.h"

#include "system/error.h"

namespace zv {

void perform_uninstall(const std::string&, bool, const UninstallDialogs*) {
    throw InstallerError("Uninstalling is not available in this build yet.");
}

}  // namespace zv
