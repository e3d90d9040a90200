// The payload archive as libzip reads it: opened where it lies and its directory listed, for the
// plan and for each thread that unpacks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "extract/archive_location.h"
#include "extract/archive_rules.h"
#include "system/error.h"

struct zip;

namespace zv {

// A failure of the ZIP reader, described in its own words.
class ZipFailure : public InstallerError {
  public:
    using InstallerError::InstallerError;
};

struct ArchiveCloser {
    void operator()(::zip* archive) const;
};
using Archive = std::unique_ptr<::zip, ArchiveCloser>;

// Opens the archive at *location* for reading; a file that cannot be opened at all throws the
// system's failure, one that cannot be read as an archive ZipFailure.
Archive open_archive(const ArchiveLocation& location);

// The archive's members in directory order, as the directory describes them.
std::vector<ZipMember> list_members(::zip* archive);

}  // namespace zv
