#include "system/files.h"

#include "system/error.h"

namespace zv {

namespace fs = std::filesystem;

fs::path fs_path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string path_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void write_text_file(const std::string& path, const std::string& text, WriteMode mode) {
    OutputFile file(path, mode);
    file.write(text.data(), text.size());
    file.close();
}

std::string read_text_file(const std::string& path) {
    InputFile file(path);
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = file.read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, n);
    }
    return text;
}

}  // namespace zv
