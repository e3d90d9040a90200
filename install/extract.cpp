#include "install/extract.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "install/identity.h"
#include "install/package.h"
#include "install/paths.h"
#include "system/error.h"
#include "system/files.h"
#include "system/text.h"

namespace zv {
namespace {

constexpr std::size_t CHUNK_SIZE = 1048576;

std::string locked_file_message(const std::string& destination) {
    return "Cannot overwrite a locked installation file:\n" + destination +
           "\n\nClose Zorvik apps and any window using this file, then run the installer again.";
}

bool is_font_file(const std::string& path) {
    const std::string name = last_component(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".otf" || extension == ".ttf";
}

// A failure of the ZIP reader, described in its own words.
class ZipFailure : public InstallerError {
  public:
    using InstallerError::InstallerError;
};

[[noreturn]] void throw_zip_error(zip_error_t* error, const std::string& context) {
    std::string message = context + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw ZipFailure(message);
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct MemberCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using MemberStream = std::unique_ptr<zip_file_t, MemberCloser>;

Archive open_archive(const ArchiveLocation& location) {
    zip_error_t error;
    zip_error_init(&error);
    const zip_uint64_t start = location.span ? location.span->offset : 0;
    const zip_int64_t length = location.span ? static_cast<zip_int64_t>(location.span->size) : -1;
    zip_source_t* source = zip_source_file_create(location.file.c_str(), start, length, &error);
    if (source == nullptr) {
        throw_zip_error(&error, "Cannot open the installer payload " + location.file);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        throw_zip_error(&error, "Cannot open the installer payload " + location.file);
    }
    return Archive(archive);
}

std::vector<ZipMember> list_members(zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<ZipMember> members;
    members.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info) != 0) {
            throw ZipFailure("Cannot read the installer payload: " +
                             std::string(zip_strerror(archive)));
        }
        ZipMember member;
        member.name = info.name != nullptr ? info.name : "";
        member.is_directory = !member.name.empty() && member.name.back() == '/';
        member.size = info.size;
        member.crc32 = info.crc;
        members.push_back(std::move(member));
    }
    return members;
}

// Copies one member into *destination*. Access failures surface as std::system_error, failures
// of the archive as ZipFailure.
void write_member(zip_t* archive, zip_uint64_t index, const ZipMember& member,
                  const std::string& destination, std::vector<char>& buffer) {
    MemberStream stream(zip_fopen_index(archive, index, 0));
    if (!stream) {
        throw ZipFailure("Cannot read " + member.name +
                         " from the installer payload: " + zip_strerror(archive));
    }
    OutputFile out(destination);
    for (;;) {
        const zip_int64_t n = zip_fread(stream.get(), buffer.data(), buffer.size());
        if (n < 0) {
            throw ZipFailure("Cannot read " + member.name +
                             " from the installer payload: " + zip_file_strerror(stream.get()));
        }
        if (n == 0) {
            break;
        }
        out.write(buffer.data(), static_cast<std::size_t>(n));
    }
    out.close();
}

// Puts one member in place: a folder is created; a file is written unless it already holds the
// member's contents, and a locked one is judged by the access rules.
void place_member(zip_t* archive, std::size_t index, const ZipMember& member,
                  const std::string& destination, std::vector<char>& buffer) {
    if (member.is_directory) {
        create_directories(destination);
        return;
    }
    if (destination_matches_zip_member(destination, member)) {
        return;
    }
    create_directories(parent_path(destination));
    try {
        write_member(archive, index, member, destination, buffer);
    } catch (const std::system_error& failure) {
        if (!is_access_denied(failure.code())) {
            throw;
        }
        if (!destination_matches_zip_member(destination, member) && !is_font_file(destination)) {
            rethrow_as(locked_file_message(destination));
        }
    }
}

}  // namespace

std::uint32_t crc32_file(const std::string& path) {
    InputFile file(path);
    std::vector<unsigned char> buffer(CHUNK_SIZE);
    uLong crc = 0;
    for (std::size_t n; (n = file.read(buffer.data(), buffer.size())) > 0;) {
        crc = ::crc32(crc, buffer.data(), static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc & 4294967295UL);
}

bool destination_matches_zip_member(const std::string& destination, const ZipMember& member) {
    try {
        if (!is_regular_file(destination)) {
            return false;
        }
        InputFile file(destination);
        if (file.size() != member.size) {
            return false;
        }
        return crc32_file(destination) == member.crc32;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> member_relative_components(std::string_view name) {
    const auto refuse = [&name]() {
        throw InstallerError("The installer payload is damaged: the entry \"" + std::string(name) +
                             "\" would be written outside the installation folder.");
    };
    if (name.empty()) {
        return {};
    }
    if (name.front() == '/' || name.front() == '\\' || name.find(':') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        refuse();
    }
    std::vector<std::string> components = split_path(name, PathStyle::windows).components;
    for (const std::string& component : components) {
        if (component == "..") {
            refuse();
        }
    }
    if (!components.empty() && components.front() == PRODUCT_NAME) {
        components.erase(components.begin());
    }
    return components;
}

ArchiveLocation payload_archive(const std::string& payload_zip) {
    if (const std::optional<PackageLayout> package = find_package(payload_zip)) {
        return {payload_zip, package->payload};
    }
    return {payload_zip, std::nullopt};
}

std::map<std::string, std::string> read_archive_in_memory(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        throw_zip_error(&error, "Cannot read an archive");
    }
    zip_t* opened = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (opened == nullptr) {
        zip_source_free(source);
        throw_zip_error(&error, "Cannot read an archive");
    }
    const Archive archive(opened);
    std::map<std::string, std::string> files;
    const std::vector<ZipMember> members = list_members(archive.get());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipMember& member = members[i];
        if (member.is_directory) {
            continue;
        }
        MemberStream stream(zip_fopen_index(archive.get(), i, 0));
        std::string contents(static_cast<std::size_t>(member.size), '\0');
        // A read of the whole member, and one more byte: libzip checks the CRC-32 at the end.
        char extra = 0;
        if (!stream ||
            zip_fread(stream.get(), contents.data(), contents.size()) !=
                static_cast<zip_int64_t>(contents.size()) ||
            zip_fread(stream.get(), &extra, 1) != 0) {
            throw ZipFailure(
                "Cannot read " + member.name + " from an archive: " +
                (stream ? zip_file_strerror(stream.get()) : zip_strerror(archive.get())));
        }
        files.emplace(member.name, std::move(contents));
    }
    return files;
}

void extract_payload(const std::string& payload_zip, const std::string& target,
                     const ProgressCallback& progress) {
    extract_archive(payload_archive(payload_zip), target, progress);
}

void extract_archive(const ArchiveLocation& location, const std::string& target,
                     const ProgressCallback& progress, ExtractThreads threading) {
    Archive archive = open_archive(location);
    const std::vector<ZipMember> members = list_members(archive.get());

    // Every name is checked before anything is written, so a damaged archive changes nothing.
    std::vector<std::string> destinations;
    destinations.reserve(members.size());
    const char sep = path_separator(native_path_style());
    int total = 0;
    for (const ZipMember& member : members) {
        std::string relative;
        for (const std::string& component : member_relative_components(member.name)) {
            if (!relative.empty()) {
                relative += sep;
            }
            relative += component;
        }
        destinations.push_back(relative.empty() ? std::string() : join_path(target, relative));
        total += member.is_directory ? 0 : 1;
    }
    total = std::max(total, 1);

    // Counts one member's file once it is in place and reports the progress.
    int done = 0;
    const auto count = [&](std::size_t index) {
        if (members[index].is_directory || destinations[index].empty()) {
            return;
        }
        ++done;
        if (progress && done % 5 == 0) {
            progress(done, total);
        }
    };

    if (threading == ExtractThreads::this_thread_only) {
        std::vector<char> buffer(CHUNK_SIZE);
        for (std::size_t index = 0; index < members.size(); ++index) {
            if (!destinations[index].empty()) {
                place_member(archive.get(), index, members[index], destinations[index], buffer);
            }
            count(index);
        }
        return;
    }

    // Members are unpacked by a few threads at once, each reading its own view of the archive,
    // while this thread takes their outcomes in archive order: it counts the files, reports the
    // progress and stops at the first failure just as one pass through the archive would. An
    // archive that names one file twice is unpacked by one thread, so the later entry wins.
    std::set<std::string> distinct;
    bool repeated = false;
    for (const std::string& destination : destinations) {
        repeated =
            repeated || (!destination.empty() && !distinct.insert(to_lower(destination)).second);
    }
    const unsigned workers =
        repeated ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);

    struct Outcome {
        bool finished = false;
        std::exception_ptr failure;
    };
    std::vector<Outcome> outcomes(members.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};

    const auto work = [&](zip_t* view) {
        std::vector<char> buffer(CHUNK_SIZE);
        for (std::size_t index; !stop && (index = next++) < members.size();) {
            std::exception_ptr failure;
            try {
                if (!destinations[index].empty()) {
                    place_member(view, index, members[index], destinations[index], buffer);
                }
            } catch (...) {
                failure = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                outcomes[index] = {true, failure};
            }
            finished.notify_all();
        }
    };

    std::vector<Archive> views;
    for (unsigned i = 1; i < workers; ++i) {
        views.push_back(open_archive(location));
    }
    std::vector<std::thread> threads;
    struct Joiner {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~Joiner() {
            stop = true;
            for (std::thread& thread : threads) {
                thread.join();
            }
        }
    } joiner{stop, threads};
    threads.emplace_back(work, archive.get());
    for (Archive& view : views) {
        threads.emplace_back(work, view.get());
    }

    for (std::size_t index = 0; index < members.size(); ++index) {
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return outcomes[index].finished; });
            failure = outcomes[index].failure;
        }
        if (failure) {
            stop = true;
            std::rethrow_exception(failure);
        }
        count(index);
    }
}

}  // namespace zv
