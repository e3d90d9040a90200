// The packaged installer beside the common tools doing the same work, whole processes measured
// in one run on generated payloads, each pair run in turn so that both see the same machine:
//
//   fresh install      --smoke-install into an empty folder, against bsdtar -xf of the payload
//                      plus the three root-level copies (cp -p) into an empty folder
//   repeated install   the same again over the identical installation, against the pipeline
//                      again over its own tree
//   small files        a fresh install of a payload of 20,000 files of a few KB, against the
//                      pipeline on the same payload
//   uninstall          --uninstall --quiet of a fresh installation, against rm -rf of another
//                      fresh installation
//   peak memory        of a fresh install of the normal payload and of a large one
//
// Each install starts with the disk flushed (sync) and the page cache warm; each removal takes a
// tree that the installer has just made, as it left it. The installers are the build's packaged
// one, made for each payload with the program stripped as it ships.
//
//   install_bench [--runs N] [--large-mib MiB per executable, default 240]
//                 [--stub FILE] [--make-package FILE] [--generate-payload FILE]
//
// The programs default to this build's (their paths are compiled in); giving others measures an
// older build with the same benchmark.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/measured_run.h"

namespace fs = std::filesystem;
namespace bench = zv::bench;

namespace {

using bench::median;
using bench::Run;
using bench::run;

// A run that starts with nothing waiting to be written back to the disk.
Run flushed(const std::vector<std::string>& argv) {
    ::sync();
    return run(argv);
}

// The runs of one command in one scenario.
struct Figures {
    std::vector<double> wall;
    std::vector<double> cpu;

    void add(const Run& run) {
        wall.push_back(run.seconds);
        cpu.push_back(run.cpu_seconds);
    }
};

struct Programs {
    std::string stub = ZV_STUB;
    std::string make_package = ZV_MAKE_PACKAGE;
    std::string generate_payload = ZV_GENERATE_PAYLOAD;
    std::string resources = fs::path(ZV_STUB).parent_path();
};

// A packaged installer carrying *payload*, alone in *folder*.
std::string package(const Programs& programs, const fs::path& folder, const std::string& payload,
                    const std::string& stripped_stub) {
    fs::create_directories(folder);
    const std::string installer = folder / "zorvik-velnor-setup";
    std::vector<std::string> pack = {programs.make_package,
                                     "--program",
                                     stripped_stub,
                                     "--payload",
                                     payload,
                                     "--output",
                                     installer};
    for (const fs::path& asset : bench::assets(programs.resources)) {
        pack.insert(pack.end(), {"--resource", asset.string()});
    }
    run(pack);
    return installer;
}

// bsdtar's extraction followed by the root-level copies, as one shell pipeline; the paths reach
// the shell as positional parameters.
std::vector<std::string> pipeline(const std::string& payload, const std::string& folder) {
    return {"/bin/sh",
            "-c",
            "bsdtar -xf \"$1\" -C \"$2\" && cd \"$2/Zorvik Velnor\""
            " && cp -p 'apps/Zorvik Kelvane.exe' 'Zorvik Kelvane.exe'"
            " && cp -p 'apps/Zorvik Quor.exe' 'Zorvik Quor.exe'"
            " && cp -p 'apps/Zorvik Quor.exe' 'Zorvik Velnor.exe'",
            "sh",
            payload,
            folder};
}

void reset(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

double megabytes(std::uintmax_t bytes) {
    return static_cast<double>(bytes) / 1e6;
}

std::uintmax_t tree_bytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    }
    return bytes;
}

// The size of what *payload* holds, unpacked.
std::uintmax_t unpacked_bytes(const std::string& payload, const fs::path& scratch) {
    reset(scratch);
    run({"/usr/bin/bsdtar", "-xf", payload, "-C", scratch});
    const std::uintmax_t bytes = tree_bytes(scratch);
    fs::remove_all(scratch);
    return bytes;
}

void print_pair(const char* what, const char* peer, const Figures& theirs, const Figures& ours,
                const char* goal) {
    const double ratio = median(ours.wall) / median(theirs.wall);
    std::printf("  %-34s %-9s %6.3f s (cpu %5.3f)   ours %6.3f s (cpu %5.3f)   %5.2fx  goal %s\n",
                what, peer, median(theirs.wall), median(theirs.cpu), median(ours.wall),
                median(ours.cpu), ratio, goal);
}

}  // namespace

int main(int argc, char** argv) {
    Programs programs;
    int runs = 7;
    std::string large_mib = "240";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--runs") {
            runs = std::atoi(value.c_str());
        } else if (option == "--large-mib") {
            large_mib = value;
        } else if (option == "--stub") {
            programs.stub = fs::absolute(value);
        } else if (option == "--make-package") {
            programs.make_package = fs::absolute(value);
        } else if (option == "--generate-payload") {
            programs.generate_payload = fs::absolute(value);
        } else {
            std::cerr << "unknown option " << option << '\n';
            return 2;
        }
    }
    if (argc % 2 == 0 || runs < 1) {
        std::cerr << "usage: install_bench [--runs N] [--large-mib MiB] [--stub FILE] "
                     "[--make-package FILE] [--generate-payload FILE]\n";
        return 2;
    }

    const fs::path work = bench::scratch_world("install-bench");

    // The program as it ships: without the debugging information of this build.
    const std::string stub = work / "stub";
    run({"/usr/bin/strip", "--strip-all", "-o", stub, programs.stub});

    const std::string payload = work / "payload.zip";
    run({programs.generate_payload, payload});
    const std::string small_payload = work / "small.zip";
    run({programs.generate_payload, small_payload, "1", "20000", "6000"});
    const std::string installer = package(programs, work / "kit", payload, stub);
    const std::string small_installer = package(programs, work / "small-kit", small_payload, stub);

    const fs::path ours = work / "ours";
    const fs::path theirs = work / "theirs";
    const std::string target = ours / "Zorvik Velnor";
    const std::string tool_target = theirs / "Zorvik Velnor";

    Figures fresh, fresh_peer, again, again_peer, small, small_peer, removal, removal_peer;
    long normal_rss = 0;
    for (int i = 0; i < runs + 1; ++i) {  // the first round only warms up
        const bool counted = i > 0;
        const auto keep = [&](Figures& into, const Run& measured) {
            if (counted) {
                into.add(measured);
            }
        };
        reset(ours);
        reset(theirs);
        const Run first = flushed({installer, "--smoke-install", target});
        keep(fresh, first);
        normal_rss = std::max(normal_rss, first.max_rss_kib);
        keep(fresh_peer, flushed(pipeline(payload, theirs)));
        keep(again, flushed({installer, "--smoke-install", target}));
        keep(again_peer, flushed(pipeline(payload, theirs)));
        if (i == 0) {
            std::printf(
                "payload %.1f MB compressed; installed: %.1f MB by the pipeline, %.1f MB by the "
                "installer (%.1f MB of it its copy of itself)\n",
                megabytes(fs::file_size(payload)), megabytes(tree_bytes(tool_target)),
                megabytes(tree_bytes(target)), megabytes(fs::file_size(installer)));
        }

        // Both remove an installation that the installer has just made, as it left it.
        reset(ours);
        flushed({installer, "--smoke-install", target});
        keep(removal, run({installer, "--uninstall", "--quiet", target}));
        if (fs::exists(target)) {
            std::cerr << "the uninstall left " << target << '\n';
            return 1;
        }
        reset(ours);
        flushed({installer, "--smoke-install", target});
        keep(removal_peer, run({"/bin/rm", "-rf", target}));

        reset(ours);
        reset(theirs);
        keep(small, flushed({small_installer, "--smoke-install", target}));
        keep(small_peer, flushed(pipeline(small_payload, theirs)));
    }

    std::printf("medians of %d runs, whole processes, warm page cache (cpu: user + system):\n",
                runs);
    print_pair("fresh install", "bsdtar+cp", fresh_peer, fresh, "<= 0.45x");
    print_pair("repeated install, identical tree", "bsdtar+cp", again_peer, again, "<= 0.25x");
    print_pair("20,000 small files, fresh", "bsdtar+cp", small_peer, small, "<= 0.60x");
    print_pair("uninstall --quiet", "rm -rf", removal_peer, removal, "<= 1.50x");

    // Peak memory must not follow the payload's size or that of its largest member.
    const std::string large_payload = work / "large.zip";
    run({programs.generate_payload, large_payload, large_mib});
    const std::string large_installer = package(programs, work / "large-kit", large_payload, stub);
    reset(ours);
    const long large_rss = run({large_installer, "--smoke-install", target}).max_rss_kib;
    std::printf(
        "  %-36s %.0f MB payload %5.1f MB   %.0f MB payload %5.1f MB   %+5.1f%%   (goal within "
        "10%%)\n",
        "peak memory of a fresh install", megabytes(unpacked_bytes(payload, theirs)),
        static_cast<double>(normal_rss) / 1024.0, megabytes(unpacked_bytes(large_payload, theirs)),
        static_cast<double>(large_rss) / 1024.0,
        100.0 * static_cast<double>(large_rss - normal_rss) / static_cast<double>(normal_rss));

    fs::remove_all(work);
    return 0;
}
