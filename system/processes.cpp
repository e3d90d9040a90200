#include "system/processes.h"

#include <nlohmann/json.hpp>

#include "system/child_process.h"
#include "system/paths.h"

namespace zv {
namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view white = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(white);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(white);
    return text.substr(first, last - first + 1);
}

std::string text_member(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return {};
    }
    return found->get<std::string>();
}

std::string pid_member(const nlohmann::json& object) {
    const auto found = object.find("ProcessId");
    if (found == object.end()) {
        return {};
    }
    if (found->is_number_unsigned()) {
        return std::to_string(found->get<std::uint64_t>());
    }
    if (found->is_number_integer()) {
        return std::to_string(found->get<std::int64_t>());
    }
    return {};
}

}  // namespace

std::vector<std::string> process_query_arguments(std::span<const std::string_view> names) {
    std::string listed;
    for (std::string_view name : names) {
        listed += (listed.empty() ? "'" : ",'") + std::string(name) + "'";
    }
    return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
            "[Console]::OutputEncoding=[System.Text.UTF8Encoding]::new($false);"
            "Get-CimInstance Win32_Process | Where-Object { $_.ExecutablePath -and ($_.Name -in "
            "@(" +
                listed +
                ")) } | Select-Object ProcessId,Name,ExecutablePath | ConvertTo-Json -Compress"};
}

std::vector<RunningProcess> parse_process_query(std::string_view output, std::string_view target) {
    output = trim(output);
    if (output.empty()) {
        return {};
    }
    const nlohmann::json parsed = nlohmann::json::parse(output, nullptr, false);
    if (parsed.is_discarded()) {
        return {};
    }
    nlohmann::json objects = parsed.is_array() ? parsed : nlohmann::json::array({parsed});
    const std::string folder = normalize_path(target, PathStyle::windows);
    std::vector<RunningProcess> found;
    for (const nlohmann::json& object : objects) {
        if (!object.is_object()) {
            continue;
        }
        std::string path = text_member(object, "ExecutablePath");
        // A whole-component comparison: an application in a sibling folder whose name merely
        // begins with the folder's name is not part of this installation.
        if (path.empty() || !is_same_or_inside(normalize_path(path, PathStyle::windows), folder,
                                               PathStyle::windows)) {
            continue;
        }
        found.push_back({pid_member(object), text_member(object, "Name"), std::move(path)});
    }
    return found;
}

std::vector<RunningProcess> query_running_processes(const std::string& powershell,
                                                    std::span<const std::string_view> names,
                                                    const std::string& target) {
    try {
        const CapturedRun run = run_and_capture(powershell, process_query_arguments(names));
        return parse_process_query(run.output, target);
    } catch (const std::system_error&) {
        return {};
    }
}

std::vector<std::string> taskkill_arguments(const std::string& pid) {
    return {"/PID", pid, "/T", "/F"};
}

void end_processes(const std::string& taskkill,
                   const std::vector<RunningProcess>& processes) noexcept {
    for (const RunningProcess& process : processes) {
        if (process.pid.empty()) {
            continue;
        }
        try {
            run_and_wait(taskkill, taskkill_arguments(process.pid));
        } catch (const std::exception&) {
            // A process that is already gone or cannot be ended leaves its files locked, which
            // the removal or the extraction handles.
        }
    }
}

}  // namespace zv
