#include "extract/member_writer.h"

#include <zip.h>

#include <memory>

#include "extract/zip_reader.h"
#include "system/error.h"
#include "system/files.h"

namespace zv {
namespace {

struct MemberCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using MemberStream = std::unique_ptr<zip_file_t, MemberCloser>;

// The reader's own description of one of its failures.
std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

int zip_error_code(MemberDataFault fault) {
    switch (fault) {
        case MemberDataFault::invalid:
            return ZIP_ER_COMPRESSED_DATA;
        case MemberDataFault::truncated:
            return ZIP_ER_EOF;
        case MemberDataFault::size:
            return ZIP_ER_INCONS;
        default:
            return ZIP_ER_CRC;
    }
}

// Copies one member into *destination*: its data as the archive stores it is read and decoded
// here, and checked against the size and CRC-32 of the archive's directory. Access failures
// surface as std::system_error, failures of the archive as ZipFailure.
void write_member(zip_t* archive, zip_uint64_t index, const ZipMember& member,
                  const std::string& destination, Unpacker& unpacker) {
    MemberStream stream(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!stream) {
        throw ZipFailure("Cannot read " + member.name +
                         " from the installer payload: " + zip_strerror(archive));
    }
    const auto fail = [&](MemberDataFault fault) {
        throw ZipFailure("Cannot read " + member.name +
                         " from the installer payload: " + zip_error_text(zip_error_code(fault)));
    };
    OutputFile out(destination);
    const MemberDecoder::Sink write = [&out](const unsigned char* data, std::size_t size) {
        out.write(data, size);
    };
    std::vector<unsigned char>& buffer = unpacker.buffer;
    unpacker.decoder.start(member.method, member.size, member.crc32);
    for (;;) {
        const zip_int64_t n = zip_fread(stream.get(), buffer.data(), buffer.size());
        if (n < 0) {
            throw ZipFailure("Cannot read " + member.name +
                             " from the installer payload: " + zip_file_strerror(stream.get()));
        }
        if (n == 0) {
            break;
        }
        if (const MemberDataFault fault =
                unpacker.decoder.feed(buffer.data(), static_cast<std::size_t>(n), write);
            fault != MemberDataFault::none) {
            fail(fault);
        }
    }
    if (const MemberDataFault fault = unpacker.decoder.finish(); fault != MemberDataFault::none) {
        fail(fault);
    }
    out.close();
}

}  // namespace

void Unpacker::make_folder(const std::string& folder) {
    if (!folders.contains(folder)) {
        create_directories(folder);
        folders.insert(folder);
    }
}

void place_member(zip_t* archive, std::size_t index, const PlannedMember& planned,
                  const ExtractionRules& rules, Unpacker& unpacker) {
    const std::string& destination = planned.destination;
    if (planned.action == MemberAction::folder) {
        unpacker.make_folder(planned.folder);
        return;
    }
    if (planned.action != MemberAction::write) {
        return;
    }
    unpacker.make_folder(planned.folder);
    try {
        write_member(archive, index, planned.member, destination, unpacker);
    } catch (const std::system_error& failure) {
        if (!is_access_denied(failure.code())) {
            throw;
        }
        // Windows denies access to a folder opened for writing as to a file in use: nothing that
        // runs holds it, so it is named as what stands in the way.
        if (is_directory(destination)) {
            rethrow_as("Cannot write " + destination +
                       ": a folder of that name stands in its place.\n\nMove or remove that "
                       "folder, then run the installer again.");
        }
        if (!destination_matches_zip_member(destination, planned.member) &&
            !(rules.keep_when_locked && rules.keep_when_locked(destination))) {
            if (!rules.locked_file_message) {
                throw;
            }
            rethrow_as(rules.locked_file_message(destination));
        }
    }
}

}  // namespace zv
