#include "ui/window_driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

// Tk keeps fontconfig's caches until the process ends, as fontconfig intends; they are not ours
// to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace zv::test {

namespace fs = std::filesystem;

ExtractionGate::ExtractionGate(const std::string& path) : path_(path) {
    fs::create_directories(fs::path(path).parent_path());
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed for " + path);
    }
}

ExtractionGate::~ExtractionGate() {
    if (!reader_.joinable()) {
        release();
    }
    // A reader still waiting for the worker is let go by a writer that comes and leaves at once.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
    }
    reader_.join();
}

void ExtractionGate::release() {
    reader_ = std::thread([path = path_] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            return;
        }
        char buffer[4096];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    });
}

void WindowTest::SetUp() {
    resources_ = sandbox_.path("resources");
    fs::create_directories(resources_);
    for (std::string_view name : {LOGO_PNG_NAME, LOGO_ICO_NAME}) {
        fs::copy_file(std::string(ZV_RESOURCE_DIR) + "/" + std::string(name),
                      resources_ + "/" + std::string(name));
    }
    set_resource_dir(resources_);
}

void WindowTest::TearDown() {
    if (installer_) {
        EXPECT_TRUE(pump_until([this] { return !installer_->worker_running(); }))
            << "the installation did not end";
        installer_.reset();
    }
    set_resource_dir("");
}

void WindowTest::write_payload(const std::vector<ZipEntry>& entries) {
    write_zip(resources_ + "/" + std::string(ZIP_NAME), entries);
}

Installer& WindowTest::open_window() {
    installer_ = std::make_unique<Installer>();
    EXPECT_TRUE(pump_until([this] { return tcl().call({"winfo", "ismapped", "."}) == "1"; }));
    tcl().call({"update"});
    return *installer_;
}

}  // namespace zv::test
