#include "install/payload.h"

#include "install/identity.h"
#include "system/paths.h"
#include "system/text.h"

namespace zv {
namespace {

bool is_font_file(const std::string& path) {
    const std::string name = last_component(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string extension = to_lower(name.substr(dot));
    return extension == ".otf" || extension == ".ttf";
}

}  // namespace

std::string locked_file_message(const std::string& destination) {
    return "Cannot overwrite a locked installation file:\n" + destination +
           "\n\nClose Zorvik apps and any window using this file, then run the installer again.";
}

ExtractionRules payload_rules() {
    return {std::string(PRODUCT_NAME), locked_file_message, is_font_file};
}

void extract_payload(const ArchiveLocation& payload, const std::string& target,
                     const ProgressCallback& progress, unsigned workers) {
    extract_archive(payload, target, payload_rules(), progress, workers);
}

}  // namespace zv
