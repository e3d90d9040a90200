#include "install/suite_shortcuts.h"

#include <exception>
#include <string>

#include "install/locations.h"
#include "system/files.h"
#include "system/paths.h"

namespace zv {

void cleanup_shortcuts() noexcept {
    try {
        const std::string start_menu = start_menu_dir();
        for (const std::string& folder : {desktop_dir(), start_menu}) {
            remove_file_if_exists(join_path(folder, QUOR_SHORTCUT_NAME));
            remove_file_if_exists(join_path(folder, KELVANE_SHORTCUT_NAME));
        }
        remove_empty_dir(start_menu);
    } catch (const std::exception&) {
        // Building the folder paths cannot fail in a session with a home folder.
    }
}

}  // namespace zv
