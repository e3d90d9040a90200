// Packs a folder into a payload archive: every file below the folder, in name order, deflated,
// under its path relative to the folder with "/" separators; folders get their own entries.
//
//   make_payload <archive.zip> <folder>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_payload <archive.zip> <folder>\n";
        return 2;
    }
    const fs::path archive_path = argv[1];
    const fs::path folder = argv[2];
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());

    fs::remove(archive_path);
    int error = 0;
    zip_t* archive = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        std::cerr << "cannot create " << archive_path << '\n';
        return 1;
    }
    for (const fs::path& path : entries) {
        const std::string name = fs::relative(path, folder).generic_string();
        zip_int64_t index = -1;
        if (fs::is_directory(path)) {
            index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
            if (source == nullptr) {
                std::cerr << "cannot read " << path << ": " << zip_strerror(archive) << '\n';
                return 1;
            }
            index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(source);
            } else {
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                         6);
            }
        }
        if (index < 0) {
            std::cerr << "cannot add " << name << ": " << zip_strerror(archive) << '\n';
            return 1;
        }
    }
    if (zip_close(archive) != 0) {
        std::cerr << "cannot write " << archive_path << ": " << zip_strerror(archive) << '\n';
        return 1;
    }
    return 0;
}
