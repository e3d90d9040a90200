// Generates a payload archive that looks like the real one to the installer: two large
// executables with the compressibility of machine code, and a few hundred small assets (icons,
// images, fonts, configuration, indicators), all under the product's top folder.
//
//   generate_payload <archive.zip> [executable size in MiB, default 30] [asset count, default 300]
//                    [largest asset in bytes, default 120000]
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Blocks of three kinds: random bytes (packed resources), a small alphabet with repeats (code and
// tables), and zero runs (padding), in proportions that deflate to about half the size.
std::string executable_like(std::size_t size, std::mt19937_64& random) {
    std::string data;
    data.reserve(size);
    std::uniform_int_distribution<int> kind(0, 99);
    while (data.size() < size) {
        const std::size_t block = std::min<std::size_t>(4096, size - data.size());
        const int k = kind(random);
        if (k < 35) {
            for (std::size_t i = 0; i < block; ++i) {
                data += static_cast<char>(random() & 0xFF);
            }
        } else if (k < 90) {
            static const char alphabet[] = {'\x48', '\x89', '\x8b', '\xe8', '\x00', '\x0f', '\xc3',
                                            '\x24', '\x44', '\x85', '\xc0', '\x74', '\x75', '\x01'};
            for (std::size_t i = 0; i < block; ++i) {
                data += alphabet[random() % sizeof alphabet];
            }
        } else {
            data.append(block, '\0');
        }
    }
    return data;
}

std::string text_like(std::size_t size, std::mt19937_64& random) {
    static const char* words[] = {
        "\"symbol\": ",           "\"EURUSD\"", ", ",   "\"period\": ", "14", "\n  ", "{", "}",
        "\"color\": \"#16a6b1\"", "true",       "false"};
    std::string data;
    while (data.size() < size) {
        data += words[random() % (sizeof words / sizeof *words)];
    }
    data.resize(size);
    return data;
}

bool add(zip_t* archive, const std::string& name, std::string data) {
    auto* copy = static_cast<char*>(std::malloc(data.size() + 1));
    data.copy(copy, data.size());
    zip_source_t* source = zip_source_buffer(archive, copy, data.size(), 1);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        std::cerr << "cannot add " << name << ": " << zip_strerror(archive) << '\n';
        return false;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: generate_payload <archive.zip> [executable MiB] [asset count] "
                     "[largest asset bytes]\n";
        return 2;
    }
    const std::size_t exe_size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 30) << 20;
    const int assets = argc > 3 ? std::atoi(argv[3]) : 300;
    const std::size_t largest = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 120000;
    std::mt19937_64 random(42);

    int error = 0;
    zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        std::cerr << "cannot create " << argv[1] << '\n';
        return 1;
    }
    const std::string top = "Zorvik Velnor/";
    bool ok = zip_dir_add(archive, top.c_str(), ZIP_FL_ENC_UTF_8) >= 0 &&
              add(archive, top + "apps/Zorvik Quor.exe", executable_like(exe_size, random)) &&
              add(archive, top + "apps/Zorvik Kelvane.exe",
                  executable_like(exe_size - exe_size / 7, random)) &&
              add(archive, top + "assets/quor/zorvik_quor_workspace_logo_120.ico",
                  executable_like(32000, random)) &&
              add(archive, top + "assets/payment/zorvik_kelvane_logo.ico",
                  executable_like(22000, random)) &&
              add(archive, top + "config/zorvik_quor_settings.json", text_like(2000, random));
    std::uniform_int_distribution<std::size_t> small(std::min<std::size_t>(500, largest), largest);
    for (int i = 0; ok && i < assets; ++i) {
        const std::size_t size = small(random);
        switch (i % 5) {
            case 0:
                ok = add(archive, top + "assets/images/chart_" + std::to_string(i) + ".png",
                         executable_like(size, random));
                break;
            case 1:
                ok = add(archive, top + "assets/fonts/face_" + std::to_string(i) + ".ttf",
                         executable_like(size, random));
                break;
            case 2:
                ok = add(archive, top + "config/presets/preset_" + std::to_string(i) + ".json",
                         text_like(size / 4, random));
                break;
            case 3:
                ok = add(archive, top + "indicators/Zorvik_Indicator_" + std::to_string(i) + ".ex5",
                         executable_like(size, random));
                break;
            default:
                ok = add(archive, top + "assets/i18n/strings_" + std::to_string(i) + ".txt",
                         text_like(size / 3, random));
        }
    }
    if (!ok || zip_close(archive) != 0) {
        std::cerr << "cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
