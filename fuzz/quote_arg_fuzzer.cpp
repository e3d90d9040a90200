// Quoting a path for the uninstall entry's command lines.
//
// The input is one or more texts separated by NUL bytes (no command line holds one). Each text
// quoted must come back unchanged when the command line is split by the Windows rules, and so
// must the folder of the uninstall commands written for it.

#include <string>
#include <vector>

#include "app/arguments.h"
#include "fuzz_support.h"
#include "install/identity.h"
#include "install/locations.h"
#include "install/uninstall_entry.h"
#include "system/command_line.h"
#include "system/paths.h"
#include "windows_command_line.h"

namespace zv {
namespace {

using fuzz::shown;
using fuzz::split_windows_command_line;

std::string shown_list(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& argument : arguments) {
        out += "[" + shown(argument) + "]";
    }
    return out;
}

// Whether *text* has a backslash right before a double quote or at its end: the only places
// where the Windows rules give backslashes a meaning.
bool has_meaningful_backslash(const std::string& text) {
    return (!text.empty() && text.back() == '\\') || text.find("\\\"") != std::string::npos;
}

void check_quoted(const std::string& text) {
    const std::string quoted = quote_arg(text);
    const std::vector<std::string> split = split_windows_command_line("program " + quoted);
    ZV_FUZZ_CHECK(split == (std::vector<std::string>{"program", text}),
                  "\"" + shown(text) + "\" quoted as \"" + shown(quoted) + "\" splits into " +
                      shown_list(split));
    if (!has_meaningful_backslash(text)) {
        // Double quotes escaped with a backslash, the whole in double quotes.
        std::string plain = "\"";
        for (const char c : text) {
            plain += c == '"' ? "\\\"" : std::string(1, c);
        }
        plain += '"';
        ZV_FUZZ_CHECK(quoted == plain, "\"" + shown(text) + "\" quoted as \"" + shown(quoted) +
                                           "\" instead of \"" + shown(plain) + "\"");
    }
}

// The uninstall commands run the uninstaller copy with the folder the entry was written for.
void check_uninstall_commands(const std::string& target) {
    const std::vector<RegistryValue> values = uninstall_entry_values(target, "20261215", 1);
    for (const RegistryValue& value : values) {
        const bool quiet = value.name == "QuietUninstallString";
        if (value.name != "UninstallString" && !quiet) {
            continue;
        }
        const std::string& command = std::get<std::string>(value.data);
        std::vector<std::string> split = split_windows_command_line(command);
        std::vector<std::string> expected = {target_path(target, UNINSTALL_EXE_NAME),
                                             "--uninstall"};
        if (quiet) {
            expected.push_back("--quiet");
        }
        expected.push_back(target);
        const auto context = [&] {
            return "\"" + shown(command) + "\" splits into " + shown_list(split);
        };
        ZV_FUZZ_CHECK(split == expected, context());

        // The uninstaller then finds the folder among its arguments.
        split.erase(split.begin());
        const Invocation invocation = scan_arguments(split);
        ZV_FUZZ_CHECK(invocation.mode == RunMode::uninstall && invocation.quiet == quiet,
                      context());
        ZV_FUZZ_CHECK(invocation.target == normalize_path(target), context());
    }
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zv;
    for (const std::string& text : fuzz::split(fuzz::as_text(data, size), '\0')) {
        check_quoted(text);
        // The entry names a folder made absolute, which holds no double quote on Windows (the
        // program's name on a command line ends at the first one).
        if (text.find('"') == std::string::npos) {
            check_uninstall_commands(join_path("/", text, PathStyle::posix));
            check_uninstall_commands(join_path("C:\\", text, PathStyle::windows));
        }
    }
    return 0;
}
