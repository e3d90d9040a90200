// The process query's output: PowerShell's JSON of the running suite applications.
//
// The input is the installation folder on its first line and the query's output after it; an
// input without a line break is all output, for the usual folder.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "system/paths.h"
#include "system/processes.h"

namespace zv {
namespace {

constexpr const char* USUAL_FOLDER = "C:\\Users\\Ana\\AppData\\Local\\Programs\\Zorvik Velnor";

// The output without the white space around it, as the query's reader trims it.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view white = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(white);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(white) - first + 1);
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zv;
    const std::string_view input = fuzz::as_text(data, size);
    const std::size_t line_end = input.find('\n');
    const std::string_view target =
        line_end == std::string_view::npos ? USUAL_FOLDER : input.substr(0, line_end);
    const std::string_view output =
        line_end == std::string_view::npos ? input : input.substr(line_end + 1);
    const auto context = [&] {
        return "folder \"" + fuzz::shown(target) + "\", output \"" + fuzz::shown(output) + "\"";
    };

    std::vector<RunningProcess> found;
    try {
        found = parse_process_query(output, target);
    } catch (const std::exception& escaped) {
        fuzz::property_broken("no exception escapes the query's reader",
                              context() + ": " + escaped.what());
    }

    // Output that is not JSON lists nothing.
    if (!nlohmann::json::accept(trimmed(output))) {
        ZV_FUZZ_CHECK(found.empty(), context());
        return 0;
    }
    // Every process listed runs from inside the folder and is one of the output's objects, in
    // the output's order.
    const std::string folder = normalize_path(target, PathStyle::windows);
    const nlohmann::json parsed = nlohmann::json::parse(trimmed(output));
    const nlohmann::json objects = parsed.is_array() ? parsed : nlohmann::json::array({parsed});
    std::size_t next = 0;
    for (const RunningProcess& process : found) {
        ZV_FUZZ_CHECK(!process.path.empty(), context());
        ZV_FUZZ_CHECK(is_same_or_inside(normalize_path(process.path, PathStyle::windows), folder,
                                        PathStyle::windows),
                      context() + ": listed \"" + fuzz::shown(process.path) + "\"");
        while (next < objects.size() && !(objects[next].is_object() &&
                                          objects[next].value("ExecutablePath", nlohmann::json()) ==
                                              nlohmann::json(process.path))) {
            ++next;
        }
        ZV_FUZZ_CHECK(next < objects.size(), context() + ": listed \"" + fuzz::shown(process.path) +
                                                 "\" is not among the objects in order");
        const nlohmann::json& object = objects[next++];
        const auto name = object.find("Name");
        ZV_FUZZ_CHECK(
            process.name == (name != object.end() && name->is_string() ? name->get<std::string>()
                                                                       : std::string()),
            context());
        const auto pid = object.find("ProcessId");
        const bool whole = pid != object.end() && pid->is_number_integer();
        ZV_FUZZ_CHECK(process.pid == (whole ? pid->dump() : std::string()), context());
    }
    return 0;
}
