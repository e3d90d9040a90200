// Runs a program as a whole process and measures it: wall and processor time, peak memory, exit
// status. With the world the benchmarks run it in: a scratch folder as the user's home, and the
// assets that go beside the installer.
#pragma once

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

namespace zv::bench {

struct Run {
    double seconds = 0;
    double cpu_seconds = 0;  // user and system time of the process and its children
    long max_rss_kib = 0;
    int status = -1;
};

// Runs argv[0] (a full path) with its standard output discarded and waits for it. Every run of a
// benchmark must succeed: one that fails ends the benchmark.
inline Run run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.max_rss_kib = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (result.status != 0) {
        std::cerr << "failed (" << result.status << "): " << argv[0] << '\n';
        std::exit(1);
    }
    return result;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A new folder /tmp/zv-NAME-XXXXXX that this process and the programs it runs take as the user's
// world: home, application data and temporary files all go into it.
inline std::filesystem::path scratch_world(const std::string& name) {
    std::string pattern = "/tmp/zv-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror(pattern.c_str());
        std::exit(1);
    }
    const std::filesystem::path work = pattern;
    for (const char* variable : {"HOME", "USERPROFILE"}) {
        setenv(variable, (work / "home").c_str(), 1);
    }
    setenv("LOCALAPPDATA", (work / "home/AppData/Local").c_str(), 1);
    setenv("APPDATA", (work / "home/AppData/Roaming").c_str(), 1);
    setenv("TEMP", (work / "temp").c_str(), 1);
    setenv("TMPDIR", (work / "temp").c_str(), 1);
    std::filesystem::create_directories(work / "temp");
    return work;
}

// The assets in *folder* that go beside the installer: its images and fonts.
inline std::vector<std::filesystem::path> assets(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::filesystem::path extension = entry.path().extension();
        if (entry.is_regular_file() &&
            (extension == ".png" || extension == ".ico" || extension == ".ttf")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

}  // namespace zv::bench
