#include "extract/zip_reader.h"

#include <zip.h>

#include <algorithm>

#include "system/files.h"

namespace zv {
namespace {

[[noreturn]] void throw_zip_error(zip_error_t* error, const std::string& context) {
    std::string message = context + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw ZipFailure(message);
}

}  // namespace

void ArchiveCloser::operator()(zip_t* archive) const {
    zip_discard(archive);
}

Archive open_archive(const ArchiveLocation& location) {
    // A payload that cannot be opened at all (missing, refused) fails in the system's own
    // words, which say more than the ZIP reader's.
    { const InputFile payload(location.file); }
    zip_error_t error;
    zip_error_init(&error);
    const zip_uint64_t start = location.span ? location.span->offset : 0;
    const zip_int64_t length = location.span ? static_cast<zip_int64_t>(location.span->size) : -1;
    zip_source_t* source = zip_source_file_create(location.file.c_str(), start, length, &error);
    if (source == nullptr) {
        throw_zip_error(&error, "Cannot open the installer payload " + location.file);
    }
    // No consistency check of the local headers against the directory: writers that stream
    // (data descriptors) leave sizes and CRCs out of the local headers, and every member's data
    // is checked against its CRC-32 while it is read.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        throw_zip_error(&error, "Cannot open the installer payload " + location.file);
    }
    return Archive(archive);
}

std::vector<ZipMember> list_members(zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<ZipMember> members;
    members.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        // Names come as UTF-8: flagged ones as they are, others as UTF-8 when they are valid
        // UTF-8 and otherwise read as code page 437, as the format says.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info) != 0) {
            throw ZipFailure("Cannot read the installer payload: " +
                             std::string(zip_strerror(archive)));
        }
        ZipMember member;
        member.name = info.name != nullptr ? info.name : "";
        member.is_directory =
            !member.name.empty() && (member.name.back() == '/' || member.name.back() == '\\');
        member.size = info.size;
        member.crc32 = info.crc;
        if ((info.valid & ZIP_STAT_COMP_METHOD) != 0) {
            member.method = static_cast<std::uint16_t>(info.comp_method);
        }
        if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0) {
            member.encryption = static_cast<std::uint16_t>(info.encryption_method);
        }
        members.push_back(std::move(member));
    }
    return members;
}

}  // namespace zv
