// Whole-process figures for the installer beside the common extraction tools, measured in one
// run on the same generated payload:
//   fresh install        installer --smoke-install into an empty folder
//   no-op repair         the same again over the identical installation
//   bsdtar / unzip       extraction of the same archive plus the three root-level copies (cp -p)
//   uninstall / rm -rf   --uninstall --quiet of a fresh installation beside rm -rf of the tree
// and the peak memory of a fresh install for the normal payload and a large one.
//
//   install_bench <installer> <generate_payload> [runs, default 7] [large MiB per exe, default 240]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/measured_run.h"

namespace fs = std::filesystem;
namespace bench = zv::bench;

namespace {

using bench::Run;
using bench::run;

using bench::median;

// Extraction by another tool followed by the root-level copies, as one shell pipeline; the paths
// reach the shell as positional parameters.
std::vector<std::string> tool_pipeline(const std::string& extract, const std::string& payload,
                                       const std::string& folder) {
    return {
        "/bin/sh",
        "-c",
        extract +
            " && cd \"$2/Zorvik Velnor\" && cp -p 'apps/Zorvik Kelvane.exe' 'Zorvik Kelvane.exe'"
            " && cp -p 'apps/Zorvik Quor.exe' 'Zorvik Quor.exe'"
            " && cp -p 'apps/Zorvik Quor.exe' 'Zorvik Velnor.exe'",
        "sh",
        payload,
        folder};
}

void print(const char* name, double seconds, double reference) {
    std::printf("  %-26s %8.3f s   %5.2fx bsdtar\n", name, seconds, seconds / reference);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: install_bench <installer> <generate_payload> [runs] [large MiB]\n";
        return 2;
    }
    const std::string installer = fs::absolute(argv[1]);
    const std::string generator = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
    const std::string large_mib = argc > 4 ? argv[4] : "240";

    char pattern[] = "/tmp/zv-bench-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    for (const char* name : {"HOME", "USERPROFILE"}) {
        setenv(name, (work / "home").c_str(), 1);
    }
    setenv("LOCALAPPDATA", (work / "home/AppData/Local").c_str(), 1);
    setenv("APPDATA", (work / "home/AppData/Roaming").c_str(), 1);
    setenv("TEMP", (work / "temp").c_str(), 1);
    fs::create_directories(work / "temp");

    const fs::path kit = work / "kit";
    fs::create_directories(kit);
    fs::copy_file(installer, kit / "zorvik-velnor-setup");
    const std::string program = kit / "zorvik-velnor-setup";
    const std::string payload = kit / "zorvik_velnor_payload.zip";
    if (run({generator, payload}).status != 0) {
        return 1;
    }
    std::printf("payload: %.1f MB compressed\n", static_cast<double>(fs::file_size(payload)) / 1e6);

    const std::string target = work / "installed/Zorvik Velnor";
    const std::string tool_dir = work / "tool";
    std::vector<double> fresh, repair, bsdtar, bsdtar_over, unzip, uninstall, rm;
    long fresh_rss = 0;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(work / "installed");
        const Run first = run({program, "--smoke-install", target});
        if (i == 0) {
            std::uintmax_t bytes = 0;
            for (const auto& entry : fs::recursive_directory_iterator(target)) {
                bytes += entry.is_regular_file() ? entry.file_size() : 0;
            }
            std::printf("installed: %.1f MB\n", static_cast<double>(bytes) / 1e6);
        }
        fresh.push_back(first.seconds);
        fresh_rss = std::max(fresh_rss, first.max_rss_kib);
        repair.push_back(run({program, "--smoke-install", target}).seconds);

        fs::remove_all(tool_dir);
        fs::create_directories(tool_dir);
        bsdtar.push_back(
            run(tool_pipeline("bsdtar -xf \"$1\" -C \"$2\"", payload, tool_dir)).seconds);
        bsdtar_over.push_back(
            run(tool_pipeline("bsdtar -xf \"$1\" -C \"$2\"", payload, tool_dir)).seconds);
        fs::remove_all(tool_dir);
        fs::create_directories(tool_dir);
        unzip.push_back(
            run(tool_pipeline("unzip -o -q \"$1\" -d \"$2\"", payload, tool_dir)).seconds);

        const Run removal = run({program, "--uninstall", "--quiet", target});
        if (removal.status == 0 && !fs::exists(target)) {
            uninstall.push_back(removal.seconds);
        }
        rm.push_back(run({"/bin/rm", "-rf", tool_dir}).seconds);
    }

    const double reference = median(bsdtar);
    std::printf("medians of %d runs (whole processes, warm page cache):\n", runs);
    print("fresh install", median(fresh), reference);
    print("no-op repair", median(repair), reference);
    print("bsdtar -xf + cp", reference, reference);
    print("bsdtar -xf + cp, over tree", median(bsdtar_over), reference);
    print("unzip -o -q + cp", median(unzip), reference);
    if (!uninstall.empty()) {
        std::printf("  %-26s %8.3f s   %5.2fx rm -rf (%.3f s)\n", "uninstall --quiet",
                    median(uninstall), median(uninstall) / median(rm), median(rm));
    } else {
        std::printf("  uninstall --quiet          not available\n");
    }

    // Peak memory must not follow the payload's size.
    fs::remove_all(work / "installed");
    const std::string large = work / "large.zip";
    run({generator, large, large_mib});
    fs::rename(large, payload);
    const Run big = run({program, "--smoke-install", target});
    std::printf(
        "peak memory of a fresh install: %ld KiB for the normal payload, %ld KiB for a "
        "%.0f MB payload (%+.1f%%)\n",
        fresh_rss, big.max_rss_kib, static_cast<double>(fs::file_size(payload)) / 1e6,
        100.0 * static_cast<double>(big.max_rss_kib - fresh_rss) / static_cast<double>(fresh_rss));

    fs::remove_all(work);
    return 0;
}
