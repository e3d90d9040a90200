// What carrying everything in one file costs, measured in one run on this machine:
//   size        the packaged installer beside the program alone
//   integrity   the check of every carried byte (find the trailer, CRC-32 of all of it), in
//               this process, for the demo payload and a generated one like the real payload
//   install     --smoke-install of the demo payload and of the generated one, whole processes:
//               the packaged installer alone in its folder against the same build with its
//               resources beside it
//   memory      peak memory of a packaged install of the normal payload and of a large one
//
//   package_bench [runs, default 9] [large MiB per exe, default 240]
//
// The programs come from this build (their paths are compiled in). The time to a drawn window is
// printed by bench/window_start.sh, which takes the program to start (see bench/packaged.sh).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "package/package.h"

namespace fs = std::filesystem;
namespace bench = zv::bench;

namespace {

using bench::median;
using bench::run;

// The two installers of one payload: the packaged one alone in its folder, and the program of
// the same build with the payload and the assets beside it.
struct Kit {
    std::string packaged;
    std::string loose;
};

Kit make_kit(const fs::path& folder, const std::string& payload) {
    const fs::path alone = folder / "packaged";
    const fs::path beside = folder / "loose";
    fs::create_directories(alone);
    fs::create_directories(beside);
    const fs::path resources = fs::path(ZV_LOOSE_INSTALLER).parent_path();
    std::vector<std::string> pack = {ZV_MAKE_PACKAGE,
                                     "--program",
                                     ZV_STUB,
                                     "--payload",
                                     payload,
                                     "--output",
                                     alone / "zorvik-velnor-setup"};
    fs::copy_file(ZV_LOOSE_INSTALLER, beside / "zorvik-velnor-setup");
    fs::copy_file(payload, beside / "zorvik_velnor_payload.zip");
    for (const fs::path& asset : bench::assets(resources)) {
        fs::copy_file(asset, beside / asset.filename());
        pack.insert(pack.end(), {"--resource", asset.string()});
    }
    run(pack);
    return {alone / "zorvik-velnor-setup", beside / "zorvik-velnor-setup"};
}

// Median seconds of finding and checking the package that *installer* carries, in this process.
double integrity_seconds(const std::string& installer, int runs, std::uint64_t& carried) {
    std::vector<double> times;
    for (int i = 0; i < runs + 1; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<zv::PackageLayout> layout = zv::find_package(installer);
        zv::verify_package(installer, *layout);
        if (i > 0) {  // the first run brings the file into the page cache
            times.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        carried = layout->carried.size;
    }
    return median(times);
}

void compare_installs(const char* what, const Kit& kit, const fs::path& work, int runs) {
    std::vector<double> packaged;
    std::vector<double> loose;
    const std::string target = work / "installed/Zorvik Velnor";
    for (int i = 0; i < runs; ++i) {
        for (const auto& [program, times] :
             {std::pair{kit.packaged, &packaged}, std::pair{kit.loose, &loose}}) {
            fs::remove_all(work / "installed");
            times->push_back(run({program, "--smoke-install", target}).seconds);
        }
    }
    std::printf("  %-22s packaged %7.1f ms   loose %7.1f ms   (%+.1f ms)\n", what,
                1e3 * median(packaged), 1e3 * median(loose),
                1e3 * (median(packaged) - median(loose)));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    const std::string large_mib = argc > 2 ? argv[2] : "240";

    const fs::path work = bench::scratch_world("package-bench");

    const std::string demo_payload =
        fs::path(ZV_LOOSE_INSTALLER).parent_path() / "zorvik_velnor_payload.zip";
    const Kit demo = make_kit(work / "demo", demo_payload);
    const std::string generated_payload = work / "generated.zip";
    run({ZV_GENERATE_PAYLOAD, generated_payload});
    const Kit generated = make_kit(work / "generated", generated_payload);

    std::printf(
        "size: packaged installer %.2f MB = program %.2f MB + demo payload %.2f MB + "
        "assets and trailer %.2f MB\n",
        static_cast<double>(fs::file_size(demo.packaged)) / 1e6,
        static_cast<double>(fs::file_size(ZV_STUB)) / 1e6,
        static_cast<double>(fs::file_size(demo_payload)) / 1e6,
        static_cast<double>(fs::file_size(demo.packaged) - fs::file_size(ZV_STUB) -
                            fs::file_size(demo_payload)) /
            1e6);

    std::printf("integrity check in process (median of %d, warm page cache):\n", runs);
    for (const auto& [what, kit] :
         {std::pair{"demo payload", &demo}, std::pair{"generated payload", &generated}}) {
        std::uint64_t carried = 0;
        const double seconds = integrity_seconds(kit->packaged, runs, carried);
        std::printf("  %-22s %7.2f ms for %6.1f MB   (%.1f GB/s)\n", what, 1e3 * seconds,
                    static_cast<double>(carried) / 1e6,
                    static_cast<double>(carried) / seconds / 1e9);
    }

    std::printf("--smoke-install into an empty folder, whole processes (median of %d):\n", runs);
    compare_installs("demo payload", demo, work, runs);
    compare_installs("generated payload", generated, work, runs);

    // Peak memory must not follow the payload's size.
    fs::remove_all(work / "installed");
    const long normal =
        run({generated.packaged, "--smoke-install", work / "installed/Zorvik Velnor"}).max_rss_kib;
    const std::string large_payload = work / "large.zip";
    run({ZV_GENERATE_PAYLOAD, large_payload, large_mib});
    const Kit large = make_kit(work / "large", large_payload);
    fs::remove_all(work / "installed");
    const long big =
        run({large.packaged, "--smoke-install", work / "installed/Zorvik Velnor"}).max_rss_kib;
    std::printf(
        "peak memory of a packaged install: %ld KiB with a %.0f MB payload, %ld KiB with "
        "a %.0f MB one (%+.1f%%)\n",
        normal, static_cast<double>(fs::file_size(generated_payload)) / 1e6, big,
        static_cast<double>(fs::file_size(large_payload)) / 1e6,
        100.0 * static_cast<double>(big - normal) / static_cast<double>(normal));

    fs::remove_all(work);
    return 0;
}
