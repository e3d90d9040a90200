#include "install/extract.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "install/identity.h"
#include "install/member_data.h"
#include "package/crc32.h"
#include "package/package.h"
#include "system/error.h"
#include "system/files.h"
#include "system/paths.h"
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

// What one thread needs to unpack members: a buffer for the member's data as stored, the
// decoder that turns it into the file's contents, and the folders it has made sure of.
struct Unpacker {
    std::vector<unsigned char> buffer = std::vector<unsigned char>(CHUNK_SIZE);
    MemberDecoder decoder;
    std::unordered_set<std::string> folders;

    // Creates *folder* with its parents, unless this thread did so already.
    void make_folder(const std::string& folder) {
        if (!folders.contains(folder)) {
            create_directories(folder);
            folders.insert(folder);
        }
    }
};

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

// Carries out the plan for one member: a folder is created; a file to write is written, and a
// locked one is judged by the access rules.
void place_member(zip_t* archive, std::size_t index, const PlannedMember& planned,
                  Unpacker& unpacker) {
    const std::string& destination = planned.destination;
    if (planned.action == MemberAction::folder) {
        unpacker.make_folder(destination);
        return;
    }
    if (planned.action != MemberAction::write) {
        return;
    }
    unpacker.make_folder(parent_path(destination));
    try {
        write_member(archive, index, planned.member, destination, unpacker);
    } catch (const std::system_error& failure) {
        if (!is_access_denied(failure.code())) {
            throw;
        }
        if (!destination_matches_zip_member(destination, planned.member) &&
            !is_font_file(destination)) {
            rethrow_as(locked_file_message(destination));
        }
    }
}

// The CRC-32 of what is left of *file*, read in chunks of *buffer*'s size (1 MiB), the buffer
// being made on first use.
std::uint32_t crc32_of(InputFile& file, std::vector<unsigned char>& buffer) {
    buffer.resize(CHUNK_SIZE);
    std::uint32_t crc = 0;
    for (std::size_t n; (n = file.read(buffer.data(), buffer.size())) > 0;) {
        crc = crc32_update(crc, buffer.data(), n);
    }
    return crc;
}

// What lies at *destination* now: the size of a regular file (0 when there is none), and
// whether it holds the member's contents. The CRC is computed only when the sizes agree.
struct OnDisk {
    std::uint64_t size = 0;
    bool matches = false;
};

OnDisk inspect_destination(const std::string& destination, const ZipMember& member, bool compare,
                           std::vector<unsigned char>& buffer) {
    OnDisk found;
    try {
        if (!is_regular_file(destination)) {
            return found;
        }
        InputFile file(destination);
        found.size = file.size();
        found.matches =
            compare && found.size == member.size && crc32_of(file, buffer) == member.crc32;
    } catch (const std::exception&) {
        // A file that cannot be read is written; the writing judges what refuses it.
    }
    return found;
}

}  // namespace

std::uint32_t crc32_file(const std::string& path) {
    InputFile file(path);
    std::vector<unsigned char> buffer;
    return crc32_of(file, buffer);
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

ArchiveLocation payload_archive(const std::string& payload_zip) {
    if (const std::optional<PackageLayout> package = find_package(payload_zip)) {
        return {payload_zip, package->payload};
    }
    return {payload_zip, std::nullopt};
}

ExtractionPlan plan_extraction(const ArchiveLocation& location, const std::string& target,
                               const std::vector<std::string>& removed_first, unsigned workers) {
    ExtractionPlan plan;
    plan.location = location;
    plan.archive = std::shared_ptr<zip_t>(open_archive(location).release(), ArchiveCloser());
    const std::vector<ZipMember> members = list_members(plan.archive.get());
    const std::vector<MemberPlacement> placements = place_members(members);

    std::unordered_set<std::string> removed;
    for (const std::string& file : removed_first) {
        removed.insert(to_lower(file));
    }
    const char sep = path_separator(native_path_style());
    int total = 0;
    plan.members.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        PlannedMember planned;
        planned.member = members[i];
        const std::vector<std::string>& components = placements[i].components;
        if (!components.empty()) {
            std::string relative;
            for (const std::string& component : components) {
                if (!relative.empty()) {
                    relative += sep;
                }
                relative += component;
            }
            planned.destination = join_path(target, relative);
            planned.identity = placements[i].identity;
        }
        if (!members[i].is_directory) {
            ++total;
            planned.counted = !planned.destination.empty();
        }
        if (planned.destination.empty()) {
            planned.action = MemberAction::nothing;
        } else if (members[i].is_directory) {
            planned.action = MemberAction::folder;
        } else if (placements[i].superseded) {
            planned.action = MemberAction::nothing;
        } else {
            planned.action = MemberAction::write;
        }
        plan.members.push_back(std::move(planned));
    }
    plan.total = std::max(total, 1);

    // The files already on disk are compared with their members on a few threads at once; each
    // thread decides for the members it takes, and nothing else is shared.
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto compare = [&]() {
        try {
            std::vector<unsigned char> buffer;
            // Folders known to this thread to be missing, or there: nothing lies in a missing
            // one, which a fresh installation learns once per folder instead of once per file.
            std::unordered_map<std::string, bool> folders;
            for (std::size_t i; (i = next++) < plan.members.size();) {
                PlannedMember& planned = plan.members[i];
                if (planned.action != MemberAction::write) {
                    continue;
                }
                const std::string parent = parent_path(planned.destination);
                auto folder = folders.find(parent);
                if (folder == folders.end()) {
                    folder = folders.emplace(parent, path_exists(parent)).first;
                }
                if (!folder->second) {
                    continue;  // nothing at the destination: written, replacing nothing
                }
                const bool removed_before = removed.contains(to_lower(planned.destination));
                const OnDisk found = inspect_destination(planned.destination, planned.member,
                                                         !removed_before, buffer);
                planned.replaced_size = found.size;
                planned.action = found.matches ? MemberAction::keep : MemberAction::write;
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failure_mutex);
            failure = failure ? failure : std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i) {
        threads.emplace_back(compare);
    }
    compare();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return plan;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint64_t space_for(std::uint64_t size, std::uint64_t replaced, std::uint64_t cluster_size) {
    const std::uint64_t cluster = std::max<std::uint64_t>(cluster_size, 1);
    if (size <= replaced) {
        return 0;
    }
    const std::uint64_t growth = size - replaced;
    return saturating_add(growth / cluster * cluster, growth % cluster != 0 ? cluster : 0);
}

std::uint64_t added_bytes(const ExtractionPlan& plan, std::uint64_t cluster_size) {
    std::uint64_t total = 0;
    for (const PlannedMember& planned : plan.members) {
        if (planned.action == MemberAction::write) {
            total = saturating_add(
                total, space_for(planned.member.size, planned.replaced_size, cluster_size));
        }
    }
    return total;
}

std::optional<std::uint64_t> planned_size(const ExtractionPlan& plan,
                                          const std::vector<std::string>& components) {
    const std::string wanted = file_identity(components);
    std::optional<std::uint64_t> size;
    for (const PlannedMember& planned : plan.members) {
        if (planned.counted && planned.action != MemberAction::nothing &&
            planned.identity == wanted) {
            size = planned.member.size;
        }
    }
    return size;
}

unsigned default_extraction_workers() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

void extract_planned(const ExtractionPlan& plan, const ProgressCallback& progress,
                     unsigned workers) {
    const std::vector<PlannedMember>& members = plan.members;

    // Counts one member's file once it is in place and reports the progress.
    int done = 0;
    const auto count = [&](std::size_t index) {
        if (!members[index].counted) {
            return;
        }
        ++done;
        if (progress && done % 5 == 0) {
            progress(done, plan.total);
        }
    };

    if (workers <= 1) {
        Unpacker unpacker;
        for (std::size_t index = 0; index < members.size(); ++index) {
            place_member(plan.archive.get(), index, members[index], unpacker);
            count(index);
        }
        return;
    }

    // Members are unpacked by a few threads at once, each reading its own view of the archive,
    // while this thread takes their outcomes in archive order: it counts the files, reports the
    // progress and throws the first failure in archive order, as one pass through the archive
    // would. Members are handed out in archive order, small ones in runs of consecutive members
    // (so that a thread asks for work once per run rather than once per file). Once any member has
    // failed, no run starts, and no member after the failed one is started: only those before it,
    // which the outcome needs, are finished. The plan names every file once, so no two threads
    // write the same file.
    constexpr std::uint64_t SMALL_MEMBER = 65536;
    constexpr std::uint64_t RUN_BYTES = 1 << 20;
    constexpr std::size_t RUN_MEMBERS = 64;
    constexpr std::size_t NO_FAILURE = std::numeric_limits<std::size_t>::max();
    struct Outcome {
        std::exception_ptr failure;
        std::atomic<bool> finished{false};  // set once the failure (or none) is in place
    };
    std::vector<Outcome> outcomes(members.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t next = 0;
    std::atomic<std::size_t> awaited{0};  // the member whose outcome this thread waits for
    std::atomic<std::size_t> first_failure{NO_FAILURE};
    std::atomic<bool> abandoned{false};  // this thread has stopped waiting
    std::exception_ptr payload_failure;  // a view of the archive that is not the planned one
    std::atomic<bool> payload_failed{false};

    const auto bytes_to_write = [&](std::size_t index) -> std::uint64_t {
        return members[index].action == MemberAction::write ? members[index].member.size : 0;
    };
    // The next run of members, [first, last): one member, or several small ones.
    const auto take = [&]() -> std::optional<std::pair<std::size_t, std::size_t>> {
        const std::lock_guard<std::mutex> lock(mutex);
        if (abandoned || payload_failed || first_failure != NO_FAILURE || next >= members.size()) {
            return std::nullopt;
        }
        const std::size_t first = next;
        std::uint64_t bytes = bytes_to_write(next++);
        if (bytes < SMALL_MEMBER) {
            while (next < members.size() && next - first < RUN_MEMBERS &&
                   bytes_to_write(next) < SMALL_MEMBER &&
                   bytes + bytes_to_write(next) <= RUN_BYTES) {
                bytes += bytes_to_write(next++);
            }
        }
        return std::pair{first, next};
    };
    // Each outcome is recorded as soon as its member is done, without a lock. This thread is
    // woken when the member it waits for is done and ends a run (a member of its own included),
    // or when a member failed; within a run it looks again after a short while. (It announces
    // the member it waits for before it looks at the outcome, and a worker sets the outcome
    // before it looks at that announcement: one of the two sees the other.)
    const auto record = [&](std::size_t index, bool run_end, std::exception_ptr failure) {
        const bool failed = failure != nullptr;
        outcomes[index].failure = std::move(failure);
        outcomes[index].finished = true;
        if ((awaited == index && run_end) || failed) {
            // Taken once that thread is waiting: it holds the lock until then.
            { const std::lock_guard<std::mutex> lock(mutex); }
            finished.notify_one();
        }
    };
    const auto work = [&](zip_t* view) {
        Unpacker unpacker;
        while (const auto run = take()) {
            const auto [first, last] = *run;
            for (std::size_t index = first;
                 index < last && !abandoned && !payload_failed && index < first_failure; ++index) {
                try {
                    place_member(view, index, members[index], unpacker);
                    record(index, index + 1 == last, nullptr);
                } catch (...) {
                    std::size_t known = first_failure;
                    while (index < known && !first_failure.compare_exchange_weak(known, index)) {
                    }
                    record(index, true, std::current_exception());
                    break;
                }
            }
        }
    };

    // Each further thread opens its view of the archive itself, while the first is at work
    // already (reading a large archive's directory takes a while). Whatever lies at the
    // payload's name now must be the archive the plan was made from, member for member: a view
    // that cannot be opened, or that lists other members, stops the extraction.
    const auto open_and_work = [&]() {
        Archive view;
        try {
            view = open_archive(plan.location);
            const std::vector<ZipMember> listed = list_members(view.get());
            const bool same =
                std::equal(listed.begin(), listed.end(), members.begin(), members.end(),
                           [](const ZipMember& now, const PlannedMember& planned) {
                               return now == planned.member;
                           });
            if (!same) {
                throw ZipFailure("The installer payload " + plan.location.file +
                                 " changed while it was being installed. Run the installer again.");
            }
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (!payload_failed) {
                    payload_failure = std::current_exception();
                    payload_failed = true;
                }
            }
            finished.notify_all();
            return;
        }
        work(view.get());
    };
    std::vector<std::thread> threads;
    struct Joiner {
        std::atomic<bool>& abandoned;
        std::vector<std::thread>& threads;
        ~Joiner() {
            abandoned = true;
            for (std::thread& thread : threads) {
                thread.join();
            }
        }
    } joiner{abandoned, threads};
    threads.emplace_back(work, plan.archive.get());
    for (unsigned i = 1; i < workers; ++i) {
        threads.emplace_back(open_and_work);
    }

    // This thread takes the outcomes that are in, in order, and then waits for the next one,
    // at most a short while: small members are done many at a time, and the progress follows
    // them without a wake-up for each.
    constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(20);
    for (std::size_t index = 0; index < members.size();) {
        if (payload_failed) {
            const std::lock_guard<std::mutex> lock(mutex);
            std::rethrow_exception(payload_failure);
        }
        if (outcomes[index].finished) {
            if (outcomes[index].failure) {
                std::rethrow_exception(outcomes[index].failure);
            }
            count(index++);
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex);
        awaited = index;
        finished.wait_for(lock, PROGRESS_INTERVAL,
                          [&] { return outcomes[index].finished.load() || payload_failed.load(); });
    }
    // Every member is in place; a view that was not the planned archive still fails the whole,
    // however late it was found.
    abandoned = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    threads.clear();
    if (payload_failed) {
        std::rethrow_exception(payload_failure);
    }
}

void extract_archive(const ArchiveLocation& location, const std::string& target,
                     const ProgressCallback& progress, ExtractThreads threading) {
    const unsigned workers =
        threading == ExtractThreads::several ? default_extraction_workers() : 1;
    const ExtractionPlan plan = plan_extraction(location, target, {}, workers);
    extract_planned(plan, progress, workers);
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

}  // namespace zv
