#include "package/archive_in_memory.h"

#include <zip.h>

#include <memory>

#include "system/error.h"

namespace zv {
namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct MemberCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

[[noreturn]] void refuse(zip_error_t* error) {
    const std::string message = std::string("Cannot read an archive: ") + zip_error_strerror(error);
    zip_error_fini(error);
    throw InstallerError(message);
}

std::unique_ptr<zip_t, ArchiveCloser> open_in_memory(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        refuse(&error);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        refuse(&error);
    }
    return std::unique_ptr<zip_t, ArchiveCloser>(archive);
}

// The whole of the member at *index*, which the directory says holds *size* bytes.
std::string read_member(zip_t* archive, zip_uint64_t index, const std::string& name,
                        zip_uint64_t size) {
    const std::unique_ptr<zip_file_t, MemberCloser> stream(zip_fopen_index(archive, index, 0));
    std::string contents(static_cast<std::size_t>(size), '\0');
    // A read of the whole member, and one more byte: libzip checks the CRC-32 at the end.
    char extra = 0;
    if (!stream ||
        zip_fread(stream.get(), contents.data(), contents.size()) !=
            static_cast<zip_int64_t>(contents.size()) ||
        zip_fread(stream.get(), &extra, 1) != 0) {
        throw InstallerError("Cannot read " + name + " from an archive: " +
                             (stream ? zip_file_strerror(stream.get()) : zip_strerror(archive)));
    }
    return contents;
}

}  // namespace

std::map<std::string, std::string> read_archive_in_memory(std::string_view bytes) {
    const auto archive = open_in_memory(bytes);
    std::map<std::string, std::string> files;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive.get(), index, 0, &info) != 0) {
            throw InstallerError(std::string("Cannot read an archive: ") +
                                 zip_strerror(archive.get()));
        }
        const std::string name = info.name != nullptr ? info.name : "";
        if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
            continue;
        }
        files.emplace(name, read_member(archive.get(), index, name, info.size));
    }
    return files;
}

}  // namespace zv
