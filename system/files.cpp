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

bool path_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs_path(path), ec));
}

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(fs_path(path), ec));
}

bool is_directory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(fs_path(path), ec));
}

void create_directories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs_path(path), ec);
    if (ec) {
        throw system_failure(ec, "Cannot create the folder " + path);
    }
}

void remove_file_if_exists(const std::string& path) noexcept {
    std::error_code ec;
    const fs::path p = fs_path(path);
    if (fs::is_regular_file(fs::symlink_status(p, ec))) {
        fs::remove(p, ec);
    }
}

void remove_empty_dir(const std::string& path) noexcept {
    std::error_code ec;
    const fs::path p = fs_path(path);
    if (fs::is_directory(fs::symlink_status(p, ec)) && fs::is_empty(p, ec) && !ec) {
        fs::remove(p, ec);
    }
}

std::vector<std::string> list_directory(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(fs_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(path_text(it->path().filename()));
    }
    return names;
}

std::optional<std::uint64_t> tree_size(const std::string& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(fs_path(folder), ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) {
            return std::nullopt;
        }
        if (fs::is_regular_file(status)) {
            total += it->file_size(ec);
            if (ec) {
                return std::nullopt;
            }
        }
    }
    if (ec) {
        return std::nullopt;
    }
    return total;
}

namespace {

void remove_tree_at(const fs::path& path) noexcept {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) {
        return;
    }
    // Asked first and separately: where the library cannot tell links apart (mingw's reports what
    // a junction points to), descending would remove files outside the tree.
    if (!is_link(path_text(path)) && fs::is_directory(status)) {
        std::vector<fs::path> children;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            children.push_back(it->path());
        }
        for (const fs::path& child : children) {
            remove_tree_at(child);
        }
    }
    fs::remove(path, ec);
}

}  // namespace

void remove_tree_best_effort(const std::string& path) noexcept {
    remove_tree_at(fs_path(path));
}

void write_text_file(const std::string& path, const std::string& text) {
    OutputFile file(path);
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
