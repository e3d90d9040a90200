// Writing one planned member into place, as each thread that unpacks does.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "extract/extraction_plan.h"
#include "extract/member_data.h"

struct zip;

namespace zv {

// What one thread needs to unpack members: a buffer for the member's data as stored, the
// decoder that turns it into the file's contents, and the folders it has made sure of.
struct Unpacker {
    // How much of a member's stored data is read at a time.
    static constexpr std::size_t CHUNK_SIZE = std::size_t{1} << 20;

    std::vector<unsigned char> buffer = std::vector<unsigned char>(CHUNK_SIZE);
    MemberDecoder decoder;
    std::unordered_set<std::string> folders;

    // Creates *folder* with its parents, unless this thread did so already.
    void make_folder(const std::string& folder);
};

// Carries out the plan for member *index* of *archive*: a folder is created; a file to write is
// written, its data decoded and checked against the size and CRC-32 of the archive's directory
// (a failure of the archive throws ZipFailure). A file that cannot be written because access is
// denied is left alone when it already matches or the rules keep it, and otherwise fails with the
// rules' locked-file message (without one, with the system's failure); where a folder stands at
// its name, the failure names the folder instead.
void place_member(::zip* archive, std::size_t index, const PlannedMember& planned,
                  const ExtractionRules& rules, Unpacker& unpacker);

}  // namespace zv
