// Builds small ZIP archives for tests.
#pragma once

#include <string>
#include <vector>

namespace zv::test {

struct ZipEntry {
    std::string name;      // a name ending in "/" is a folder entry
    std::string contents;  // ignored for folder entries
};

// Writes the entries, in order and deflated, to a new archive at *path*.
void write_zip(const std::string& path, const std::vector<ZipEntry>& entries);

// An archive that holds everything a complete installation needs, under the product's top folder.
std::vector<ZipEntry> complete_payload();

}  // namespace zv::test
