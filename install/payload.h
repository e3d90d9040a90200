// The suite's payload: what the product decides about unpacking it, and the unpacking itself.
#pragma once

#include <string>

#include "extract/extract.h"

namespace zv {

// How the payload is unpacked: members may sit inside one top folder named like the product; a
// file that differs and cannot be written because access is denied fails with the locked-file
// message, unless it is a font (Windows holds a font that is in use, and the old one serves).
ExtractionRules payload_rules();

// The locked-file message for the installation file *destination*.
std::string locked_file_message(const std::string& destination);

// Plans and unpacks the payload at *payload* into *target* by payload_rules(), rewriting only
// files whose size or CRC-32 differs.
void extract_payload(const ArchiveLocation& payload, const std::string& target,
                     const ProgressCallback& progress = {}, unsigned workers = worker_count());

}  // namespace zv
