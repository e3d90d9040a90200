// Without the Windows shell, a shortcut is a small text file of the same name that records what
// a shortcut would hold.
#include "system/files.h"
#include "system/paths.h"
#include "system/shortcuts.h"

namespace zv {

void create_shortcut(std::string_view variable_prefix, const std::string& shortcut_path,
                     const std::string& target_path, const std::string& working_dir,
                     const std::string& icon_path) {
    static_cast<void>(variable_prefix);  // no PowerShell here
    create_directories(parent_path(shortcut_path));
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"TargetPath", target_path},
        {"WorkingDirectory", working_dir},
        {"IconLocation", icon_path},
    };
    std::string kept;
    if (is_regular_file(shortcut_path)) {
        const std::string old = read_text_file(shortcut_path);
        std::size_t start = 0;
        while (start < old.size()) {
            std::size_t end = old.find('\n', start);
            end = end == std::string::npos ? old.size() : end;
            const std::string line = old.substr(start, end - start);
            start = end + 1;
            bool replaced = line == "[Shortcut]";
            for (const auto& field : fields) {
                replaced = replaced || line.rfind(field.first + "=", 0) == 0;
            }
            if (!replaced && !line.empty()) {
                kept += "\n" + line;
            }
        }
    }
    std::string text = "[Shortcut]";
    for (const auto& [name, value] : fields) {
        text += "\n" + name + "=" + value;
    }
    write_text_file(shortcut_path, text + kept);
}

}  // namespace zv
