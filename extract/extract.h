// Unpacking an archive into a folder: a plan, made before anything is written, of where every
// member lands and which files must be written (extraction_plan.h); then the writing.
#pragma once

#include <functional>
#include <string>

#include "extract/archive_location.h"
#include "extract/extraction_plan.h"

namespace zv {

// Called with (files done, files in total) after every fifth file.
using ProgressCallback = std::function<void(int done, int total)>;

// Carries out *plan*: creates the folders and writes the files it names, in archive order as
// far as the outcome shows, on *workers* threads (1: the calling thread alone, none started).
// The first failure in archive order is thrown; once a failure is known no further member is
// started. An archive that no longer lists the planned members when the threads open it again
// (replaced since the plan was made) is refused before anything is written, and a member whose
// data is longer or shorter than it declares fails, never writing more than it declares. A file
// that cannot be written because access is denied is left alone when it already matches or the
// plan's rules keep it, and otherwise fails with the rules' locked-file message.
void extract_planned(const ExtractionPlan& plan, const ProgressCallback& progress = {},
                     unsigned workers = worker_count());

// Plans and unpacks the archive at *archive* into *target* as *rules* say, on *workers* threads,
// rewriting only files whose size or CRC-32 differs.
void extract_archive(const ArchiveLocation& archive, const std::string& target,
                     const ExtractionRules& rules, const ProgressCallback& progress = {},
                     unsigned workers = worker_count());

}  // namespace zv
