// Packs a folder into a payload archive: every file below the folder, in name order, deflated,
// under its path relative to the folder with "/" separators; folders get their own entries.
// Given a time (seconds since 1970), every entry gets it and fixed permissions (rw-r--r--,
// rwxr-xr-x for an executable file or a folder), so the same files give the same bytes whenever
// and wherever they were checked out.
//
//   make_payload <archive.zip> <folder> [<time>]
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Unix permissions in the high half of a ZIP entry's external attributes.
zip_uint32_t unix_attributes(const fs::path& path) {
    if (fs::is_directory(path)) {
        return (040755u) << 16;
    }
    const bool executable =
        (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
    return (executable ? 0100755u : 0100644u) << 16;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_payload <archive.zip> <folder> [<time>]\n";
        return 2;
    }
    const fs::path archive_path = argv[1];
    const fs::path folder = argv[2];
    std::optional<time_t> fixed_time;
    if (argc == 4) {
        const std::string_view text = argv[3];
        time_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value < 0) {
            std::cerr << "make_payload: not a time in seconds: " << text << '\n';
            return 2;
        }
        fixed_time = value;
        // A ZIP entry's time is the local time of day: taken in UTC, the same time gives the
        // same bytes in every time zone.
        setenv("TZ", "UTC", 1);
        tzset();
    }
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
        const auto at = static_cast<zip_uint64_t>(index);
        if (fixed_time && (zip_file_set_mtime(archive, at, *fixed_time, 0) != 0 ||
                           zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX,
                                                            unix_attributes(path)) != 0)) {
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
