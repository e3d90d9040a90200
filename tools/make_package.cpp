// Makes the packaged installer: the installer program with the payload archive and the window's
// files appended, in the layout of package/package_format.h.
//
//   make_package --program <installer> --payload <archive.zip> --output <packaged installer>
//                [--resource <file>]... [--resource-as <name> <file>]...
//
// A resource is carried under its file name, or under <name> with --resource-as. The payload is
// carried exactly as given, after a check that it is a readable ZIP archive. The output is
// written beside its final name and renamed into place, so a failed run leaves no half-written
// installer. Sign the output afterwards; a signed program cannot be packed.
#include <zip.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "package/crc32.h"
#include "package/package_format.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path program;
    fs::path payload;
    fs::path output;
    std::map<std::string, fs::path> resources;  // by the name carried
};

[[noreturn]] void usage_error(const std::string& message) {
    throw std::invalid_argument(
        message +
        "\nusage: make_package --program <installer> --payload <archive.zip> --output <file>"
        " [--resource <file>]... [--resource-as <name> <file>]...");
}

void add_resource(Options& options, const std::string& name, const fs::path& file) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\:") != std::string::npos) {
        usage_error("a resource name must be a plain file name: \"" + name + "\"");
    }
    if (!options.resources.emplace(name, file).second) {
        usage_error("the resource " + name + " is given twice");
    }
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&](int index) -> std::string {
            if (index >= argc) {
                usage_error(option + " needs a value");
            }
            return argv[index];
        };
        if (option == "--program") {
            options.program = value(++i);
        } else if (option == "--payload") {
            options.payload = value(++i);
        } else if (option == "--output") {
            options.output = value(++i);
        } else if (option == "--resource") {
            const fs::path file = value(++i);
            add_resource(options, file.filename().string(), file);
        } else if (option == "--resource-as") {
            const std::string name = value(++i);
            add_resource(options, name, value(++i));
        } else {
            usage_error("unknown argument " + option);
        }
    }
    if (options.program.empty() || options.payload.empty() || options.output.empty()) {
        usage_error("--program, --payload and --output are required");
    }
    return options;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The program must be a plain one: neither packed already nor signed.
void check_program(const fs::path& program) {
    const std::string bytes = read_all(program);
    const auto head = bytes_of(bytes).first(std::min(bytes.size(), zv::PACKAGE_HEAD_SIZE));
    if (zv::certificate_table_offset(head, bytes.size())) {
        throw std::runtime_error(program.string() +
                                 " is signed: pack the unsigned program, then sign the result");
    }
    if (bytes.size() >= zv::PACKAGE_TRAILER_SIZE) {
        const auto tail = bytes_of(bytes).last<zv::PACKAGE_TRAILER_SIZE>();
        if (zv::decode_trailer(tail, bytes.size() - zv::PACKAGE_TRAILER_SIZE).state !=
            zv::TrailerState::absent) {
            throw std::runtime_error(program.string() + " already carries a package");
        }
    }
}

void check_payload(const fs::path& payload) {
    int error = 0;
    zip_t* archive = zip_open(payload.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_error_t description;
        zip_error_init_with_code(&description, error);
        const std::string message = zip_error_strerror(&description);
        zip_error_fini(&description);
        throw std::runtime_error(payload.string() + " is not a usable ZIP archive: " + message);
    }
    zip_discard(archive);
}

// The resources as a ZIP archive in memory, deflated, with fixed times so that the same inputs
// give the same bytes.
std::string assets_archive(const std::map<std::string, fs::path>& resources) {
    if (resources.empty()) {
        // libzip writes nothing for an archive without entries: an empty archive is its
        // end-of-central-directory record alone.
        return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    }
    std::vector<std::string> contents;
    contents.reserve(resources.size());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (archive == nullptr) {
        throw std::runtime_error(std::string("cannot build the assets: ") +
                                 zip_error_strerror(&error));
    }
    zip_source_keep(target);
    const auto fail = [&](const std::string& what) {
        const std::string message = what + ": " + zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(target);
        throw std::runtime_error(message);
    };
    for (const auto& [name, file] : resources) {
        contents.push_back(read_all(file));
        zip_source_t* source =
            zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            fail("cannot add " + file.string());
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_mtime(archive, at, 315532800, 0) != 0) {
            fail("cannot add " + file.string());
        }
    }
    if (zip_close(archive) != 0) {
        fail("cannot build the assets");
    }
    std::string bytes;
    zip_stat_t info;
    if (zip_source_stat(target, &info) != 0 || zip_source_open(target) != 0) {
        zip_source_free(target);
        throw std::runtime_error("cannot read the assets back");
    }
    bytes.resize(info.size);
    const zip_int64_t n = zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    zip_source_free(target);
    if (n != static_cast<zip_int64_t>(bytes.size())) {
        throw std::runtime_error("cannot read the assets back");
    }
    return bytes;
}

class Writer {
  public:
    explicit Writer(const fs::path& path) : path_(path), out_(path, std::ios::binary) {
        if (!out_) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    void write(std::string_view bytes) {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        size_ += bytes.size();
        if (carrying_) {
            crc_ = zv::crc32_update(crc_, bytes.data(), bytes.size());
        }
    }
    // From here on what is written is carried data, whose CRC-32 crc() gives.
    void start_carried() { carrying_ = true; }
    std::uint32_t crc() const { return crc_; }
    // Appends a whole file in chunks; returns its size.
    std::uint64_t append_file(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            throw std::runtime_error("cannot read " + file.string());
        }
        std::vector<char> buffer(zv::CRC32_CHUNK_SIZE);
        std::uint64_t total = 0;
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
               in.gcount() > 0) {
            const auto n = static_cast<std::size_t>(in.gcount());
            write(std::string_view(buffer.data(), n));
            total += n;
        }
        if (in.bad()) {
            throw std::runtime_error("cannot read " + file.string());
        }
        return total;
    }
    void finish() {
        out_.close();
        if (!out_) {
            throw std::runtime_error("cannot write " + path_.string());
        }
    }
    std::uint64_t size() const { return size_; }

  private:
    fs::path path_;
    std::ofstream out_;
    std::uint64_t size_ = 0;
    bool carrying_ = false;
    std::uint32_t crc_ = 0;
};

void make_package(const Options& options) {
    check_program(options.program);
    check_payload(options.payload);
    for (const auto& [name, file] : options.resources) {
        if (!fs::is_regular_file(file)) {
            throw std::runtime_error("no such resource file: " + file.string());
        }
    }
    const std::string assets = assets_archive(options.resources);

    const fs::path partial = options.output.string() + ".partial";
    try {
        Writer out(partial);
        const std::uint64_t program_size = out.append_file(options.program);
        out.start_carried();
        const zv::FileSpan payload_span{0, out.append_file(options.payload)};
        const zv::FileSpan assets_span{payload_span.end(), assets.size()};
        out.write(assets);
        out.write(std::string(zv::padding_after(out.size()), '\0'));
        const zv::FileSpan carried{program_size, out.size() - program_size};
        const zv::TrailerBytes trailer =
            zv::encode_trailer(carried.size, payload_span, assets_span, out.crc());
        out.write(std::string_view(reinterpret_cast<const char*>(trailer.data()), trailer.size()));
        out.finish();
        fs::permissions(partial, fs::status(options.program).permissions());
        fs::rename(partial, options.output);
    } catch (...) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A ZIP entry's time is the local time of day: taken in UTC, the assets' fixed time gives the
    // same bytes in every time zone.
    setenv("TZ", "UTC", 1);
    tzset();
    try {
        make_package(parse(argc, argv));
        return 0;
    } catch (const std::invalid_argument& failure) {
        std::cerr << "make_package: " << failure.what() << '\n';
        return 2;
    } catch (const std::exception& failure) {
        std::cerr << "make_package: " << failure.what() << '\n';
        return 1;
    }
}
