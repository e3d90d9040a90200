#include "ui/window_driver.h"

#include <stdexcept>

namespace zv::test {

namespace fs = std::filesystem;

std::vector<ZipEntry> twelve_file_payload() {
    std::vector<ZipEntry> entries = {
        {"Zorvik Velnor/", ""},
        {"Zorvik Velnor/apps/", ""},
        {"Zorvik Velnor/apps/Zorvik Quor.exe", "quor program"},
        {"Zorvik Velnor/apps/Zorvik Kelvane.exe", KELVANE_SCRIPT},
        {"Zorvik Velnor/assets/quor/zorvik_quor_workspace_logo_120.ico", "quor icon"},
        {"Zorvik Velnor/assets/payment/zorvik_kelvane_logo.ico", "kelvane icon"},
        {"Zorvik Velnor/config/zorvik_quor_settings.json", "{\"theme\": \"light\"}"},
    };
    for (int i = 1; i <= 6; ++i) {
        entries.push_back(
            {"Zorvik Velnor/indicators/Zorvik_Indicator_" + std::to_string(i) + ".ex5",
             "indicator " + std::to_string(i)});
    }
    entries.push_back({"Zorvik Velnor/README.txt", "Zorvik Velnor"});
    return entries;
}

void WindowTest::SetUp() {
    resources_ = sandbox_.path("resources");
    fs::create_directories(resources_);
    for (std::string_view name : {LOGO_PNG_NAME, LOGO_ICO_NAME}) {
        fs::copy_file(std::string(ZV_RESOURCE_DIR) + "/" + std::string(name),
                      resources_ + "/" + std::string(name));
    }
}

void WindowTest::TearDown() {
    if (installer_) {
        EXPECT_TRUE(pump_until([this] { return !installer_->worker_running(); }))
            << "the installation did not end";
        installer_.reset();
    }
}

void WindowTest::write_payload(const std::vector<ZipEntry>& entries) {
    write_zip(resources_ + "/" + std::string(ZIP_NAME), entries);
}

Installer& WindowTest::create_window() {
    installer_ =
        std::make_unique<Installer>(ArchiveLocation{resources_ + "/" + std::string(ZIP_NAME)},
                                    WindowResources::in_folder(resources_));
    return *installer_;
}

void WindowTest::wait_until_shown() {
    EXPECT_TRUE(pump_until([this] {
        return !installer_->window_open() || tcl().call({"winfo", "ismapped", "."}) == "1";
    }));
    if (installer_->window_open()) {
        tcl().call({"update"});
    }
}

}  // namespace zv::test
