#include "support/zip_builder.h"

#include <zip.h>

#include <stdexcept>

namespace zv::test {

void write_zip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    for (const ZipEntry& entry : entries) {
        zip_int64_t index = -1;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source =
                zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(source);
            }
        }
        if (index < 0) {
            const std::string message = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + entry.name + ": " + message);
        }
    }
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path + ": " + message);
    }
}

std::vector<ZipEntry> complete_payload() {
    return {
        {"Zorvik Velnor/", ""},
        {"Zorvik Velnor/apps/", ""},
        {"Zorvik Velnor/apps/Zorvik Quor.exe", "quor program"},
        {"Zorvik Velnor/apps/Zorvik Kelvane.exe", "kelvane program"},
        {"Zorvik Velnor/assets/quor/zorvik_quor_workspace_logo_120.ico", "quor icon"},
        {"Zorvik Velnor/assets/payment/zorvik_kelvane_logo.ico", "kelvane icon"},
        {"Zorvik Velnor/config/zorvik_quor_settings.json", "{\"theme\": \"light\"}"},
        {"Zorvik Velnor/indicators/Zorvik_Trend_Pulse.ex5", "indicator"},
    };
}

}  // namespace zv::test
