// The registry store of the builds without a system registry: regedit's export format.
//
// The input serves twice. As a store's text: it is read, and what was read is written and read
// back unchanged, or it is refused with a one-line message. As a value's data: a store holding
// it, whatever bytes it has, is written and read back unchanged.

#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "system/error.h"
#include "system/registry.h"

namespace zv {
namespace {

std::string shown_keys(const RegistryKeys& keys) {
    std::string out;
    for (const auto& [key, values] : keys) {
        out += "[" + fuzz::shown(key) + "]\n";
        for (const RegistryValue& value : values) {
            out += "  \"" + fuzz::shown(value.name) + "\" = ";
            if (const auto* text = std::get_if<std::string>(&value.data)) {
                out += "\"" + fuzz::shown(*text) + "\"\n";
            } else {
                out += std::to_string(std::get<std::uint32_t>(value.data)) + "\n";
            }
        }
    }
    return out;
}

void check_round_trip(const RegistryKeys& keys) {
    const std::string text = format_reg_text(keys);
    RegistryKeys read;
    try {
        read = parse_reg_text(text);
    } catch (const InstallerError& refusal) {
        fuzz::property_broken("the written store is read back",
                              shown_keys(keys) + "refused: " + refusal.what());
    }
    ZV_FUZZ_CHECK(read == keys, shown_keys(keys) + "read back as\n" + shown_keys(read) + "from \"" +
                                    fuzz::shown(text) + "\"");
}

// Names of keys and values are the program's own; they hold no line break.
std::string as_name(std::string_view text) {
    std::string name(text);
    std::erase(name, '\n');
    return name;
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zv;
    const std::string_view input = fuzz::as_text(data, size);

    try {
        check_round_trip(parse_reg_text(input, "The store"));
    } catch (const InstallerError& refusal) {
        const std::string message = refusal.what();
        ZV_FUZZ_CHECK(message.rfind("The store is damaged: line ", 0) == 0, message);
        for (const char c : message) {
            ZV_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20, fuzz::shown(message));
        }
    }

    std::uint32_t number = 0;
    if (size > 0) {
        std::memcpy(&number, data, std::min(size, sizeof number));
    }
    check_round_trip({
        {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorvik "
         "Velnor",
         {{"InstallLocation", std::string(input)},
          {"EstimatedSize", number},
          {as_name(input), std::string(input.substr(0, input.size() / 2))}}},
        {as_name(input), {{"", std::string(input.substr(input.size() / 2))}}},
    });
    return 0;
}
