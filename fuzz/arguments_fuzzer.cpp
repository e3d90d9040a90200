// The argument scan: the run mode, the quiet flag and the folder.
//
// The input is an argument list, the arguments separated by NUL bytes (no argument holds one).

#include <algorithm>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "fuzz_support.h"
#include "system/paths.h"

namespace zv {
namespace {

bool is_option_like(const std::string& argument) {
    return argument.rfind("--", 0) == 0;
}

std::string shown_list(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& argument : arguments) {
        out += "[" + fuzz::shown(argument) + "]";
    }
    return out;
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zv;
    std::vector<std::string> arguments;
    if (size > 0) {
        arguments = fuzz::split(fuzz::as_text(data, size), '\0');
    }
    const Invocation invocation = scan_arguments(arguments);
    const auto context = [&] {
        return shown_list(arguments) + " -> mode " +
               std::to_string(static_cast<int>(invocation.mode)) + ", folder \"" +
               fuzz::shown(invocation.target.value_or("(default)")) + "\"" +
               (invocation.quiet ? ", quiet" : "");
    };

    const auto first = [&arguments](const char* option) {
        return std::find(arguments.begin(), arguments.end(), option);
    };
    const auto uninstall = first("--uninstall");
    const auto smoke = first("--smoke-install");
    const auto option = uninstall != arguments.end() ? uninstall : smoke;

    // The first option that applies decides the mode; --quiet counts only for an uninstall.
    const RunMode mode = uninstall != arguments.end() ? RunMode::uninstall
                         : smoke != arguments.end()   ? RunMode::smoke_install
                                                      : RunMode::window;
    ZV_FUZZ_CHECK(invocation.mode == mode, context());
    ZV_FUZZ_CHECK(
        invocation.quiet == (mode == RunMode::uninstall && first("--quiet") != arguments.end()),
        context());
    if (mode == RunMode::window) {
        ZV_FUZZ_CHECK(!invocation.target, context());
        return 0;
    }

    // The folder is the first argument after the option that does not begin with "--", in
    // normal form: an option is never taken for a folder. An empty one is the default folder of
    // an uninstall and the current folder of an installation.
    const auto folder = std::find_if(option + 1, arguments.end(),
                                     [](const std::string& a) { return !is_option_like(a); });
    if (folder == arguments.end() || (mode == RunMode::uninstall && folder->empty())) {
        ZV_FUZZ_CHECK(!invocation.target, context());
        return 0;
    }
    ZV_FUZZ_CHECK(invocation.target == normalize_path(*folder), context());
    ZV_FUZZ_CHECK(!invocation.target->empty(), context());
    // A folder that begins with "--" was given with a leading "." component ("./--x"), which
    // the normal form drops.
    ZV_FUZZ_CHECK(!is_option_like(*invocation.target) || *invocation.target != *folder, context());
    return 0;
}
