#include <string>

#include "package/crc32.h"
#include "system/files.h"

namespace zv {

// Apart from crc32.cpp, which the packing tool's host build takes without the file modules.
std::uint32_t crc32_file(const std::string& path) {
    InputFile file(path);
    Crc32Reader reader;
    return reader
        .read([&file](unsigned char* buffer, std::size_t size) { return file.read(buffer, size); })
        .crc;
}

}  // namespace zv
