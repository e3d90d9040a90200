#include "wine/wine_test.h"

#include <zip.h>

#include <ctime>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace zv {

void PrintTo(const RegistryValue& value, std::ostream* out) {
    *out << value.name << "=";
    if (const auto* text = std::get_if<std::string>(&value.data)) {
        *out << '"' << *text << '"';
    } else {
        *out << "dword:" << std::get<std::uint32_t>(value.data);
    }
}

namespace test {
namespace fs = std::filesystem;

namespace {

std::uint64_t tree_bytes(const std::string& folder) {
    std::uint64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            total += entry.file_size();
        }
    }
    return total;
}

}  // namespace

std::map<std::string, RegistryValue> by_name(const std::vector<RegistryValue>& values) {
    std::map<std::string, RegistryValue> named;
    for (const RegistryValue& value : values) {
        named.emplace(value.name, value);
    }
    return named;
}

std::map<std::string, std::string> payload_files(const std::string& archive_path) {
    int error = 0;
    zip_t* archive = zip_open(archive_path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot open " + archive_path);
    }
    std::map<std::string, std::string> files;
    const std::string top = std::string(PRODUCT_NAME) + "/";
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t info;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info);
        std::string name = info.name;
        if (name.back() == '/') {
            continue;
        }
        std::string contents(info.size, '\0');
        zip_file_t* member = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(member, contents.data(), info.size);
        zip_fclose(member);
        files[name.rfind(top, 0) == 0 ? name.substr(top.size()) : name] = contents;
    }
    zip_discard(archive);
    return files;
}

std::string local_date() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", std::localtime(&now));
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::vector<std::string> entries_starting_with(const std::string& folder,
                                               const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

void WineTest::SetUp() {
    world_ = &WineWorld::get();
    std::string pattern = (fs::temp_directory_path() / "zv-wine-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The doubles log here and read their answers from here.
    ::setenv("ZV_WINE_TEST_DIR", windows_path(dir_).c_str(), 1);
}

void WineTest::TearDown() {
    run_wine({"reg", "delete", HKCU_KEY, "/f"});
    run_wine({"reg", "delete", HKLM_KEY, "/f"});
    fs::remove_all(default_target().linux_path);
    for (const std::string& shortcut : shortcuts()) {
        fs::remove(shortcut);
    }
    fs::remove_all(start_menu());
    for (const std::string& name : entries_starting_with(temp(), "zorvik")) {
        fs::remove_all(temp() + "/" + name);
    }
    fs::remove_all(dir_);
}

WineFolder WineTest::default_target() const {
    const WineFolder& local = world_->folder("LOCALAPPDATA");
    return {local.windows + "\\Programs\\Zorvik Velnor",
            local.linux_path + "/Programs/Zorvik Velnor"};
}

std::string WineTest::start_menu() const {
    return world_->folder("APPDATA").linux_path + "/Microsoft/Windows/Start Menu/Programs/Zorvik";
}

std::vector<std::string> WineTest::shortcuts() const {
    const std::string desktop = world_->folder("USERPROFILE").linux_path + "/Desktop";
    return {desktop + "/Zorvik Quor.lnk", desktop + "/Zorvik Kelvane.lnk",
            start_menu() + "/Zorvik Quor.lnk", start_menu() + "/Zorvik Kelvane.lnk"};
}

std::string WineTest::log(const std::string& tool) const {
    return exists(path(tool + ".log")) ? read_file(path(tool + ".log")) : "";
}

void WineTest::smoke_install(const WineFolder& target, const std::string& exe) const {
    const RunResult run = run_wine({exe, "--smoke-install", target.windows});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
}

void WineTest::expect_installed(const WineFolder& target, const std::string& date_before) const {
    const auto payload = payload_files(DEMO_PAYLOAD);
    for (const auto& [relative, contents] : payload) {
        const std::string file = target.linux_path + "/" + relative;
        EXPECT_EQ(exists(file) ? read_file(file) : "(missing)", contents) << relative;
    }
    const std::string root = target.linux_path + "/";
    EXPECT_EQ(read_file(root + "Zorvik Quor.exe"), payload.at("apps/Zorvik Quor.exe"));
    EXPECT_EQ(read_file(root + "Zorvik Velnor.exe"), payload.at("apps/Zorvik Quor.exe"));
    EXPECT_EQ(read_file(root + "Zorvik Kelvane.exe"), payload.at("apps/Zorvik Kelvane.exe"));
    EXPECT_EQ(read_file(root + "Zorvik Uninstall.exe"), read_file(EXE));
    EXPECT_EQ(read_file(root + "config/install_location.txt"), target.windows);

    const auto values = exported_values(HKCU_KEY, dir_);
    ASSERT_TRUE(values.has_value());
    const auto named = by_name(*values);
    ASSERT_TRUE(named.contains("InstallDate"));
    const auto date = std::get<std::string>(named.at("InstallDate").data);
    EXPECT_TRUE(date == date_before || date == local_date()) << date;
    const std::string uninstaller = "\"" + target.windows + "\\Zorvik Uninstall.exe\"";
    const std::vector<RegistryValue> expected = {
        {"DisplayName", "Zorvik Velnor"},
        {"DisplayVersion", "1.0.0"},
        {"Publisher", "Zorvik"},
        {"InstallLocation", target.windows},
        {"DisplayIcon", target.windows + "\\assets\\quor\\zorvik_quor_workspace_logo_120.ico,0"},
        {"UninstallString", uninstaller + " --uninstall \"" + target.windows + "\""},
        {"QuietUninstallString", uninstaller + " --uninstall --quiet \"" + target.windows + "\""},
        {"InstallDate", date},
        {"WindowsInstaller", std::uint32_t{0}},
        {"SystemComponent", std::uint32_t{0}},
        {"NoModify", std::uint32_t{1}},
        {"NoRepair", std::uint32_t{1}},
        {"EstimatedSize", static_cast<std::uint32_t>(tree_bytes(target.linux_path) / 1024)},
    };
    EXPECT_EQ(named, by_name(expected));
    EXPECT_EQ(values->size(), expected.size());
    // Every Wine process counts as elevated, so the machine's entry is written as well.
    EXPECT_EQ(exported_values(HKLM_KEY, dir_), values);
}

std::string WineTest::answer_box(const std::string& button) const {
    const std::string report = path("box.txt");
    fs::remove(report);
    const RunResult run = run_wine({world_->helper(), "answer-box", windows_path(report), button});
    EXPECT_EQ(run.exit_status, 0) << "no message box to answer with " << button;
    return exists(report) ? lines_of(read_file(report)).at(0) : "";
}

}  // namespace test
}  // namespace zv
