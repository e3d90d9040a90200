#include "system/deferred_removal.h"

#include "system/environment.h"
#include "system/files.h"
#include "system/paths.h"

namespace zv {
namespace {

std::string join_lines(std::initializer_list<std::string> lines, const char* separator) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += separator;
        }
        text += line;
    }
    return text;
}

}  // namespace

std::string cmd_removal_script(const RemovalScript& names, unsigned long pid) {
    const std::string id = std::to_string(pid);
    const std::string folder = "\"!" + names.folder_variable + "!\"";
    // The folder is read with delayed expansion from the environment of cmd.exe: the script file
    // is read in the console's code page and "%" would be expanded, while "!VAR!" hands over the
    // text as it is. Delayed expansion ends before the last line, so a "!" in the script's own
    // path cannot disturb its removal.
    return join_lines(
        {
            "@echo off",
            "setlocal EnableDelayedExpansion",
            ":wait_" + id,
            "tasklist /FI \"PID eq " + id + "\" | find \"" + id + "\" >nul",
            "if not errorlevel 1 (ping 127.0.0.1 -n 2 >nul & goto wait_" + id + ")",
            "for /L %%i in (1,1,30) do (",
            "  rmdir /s /q " + folder + " 2>nul",
            "  if not exist " + folder + " goto done",
            "  ping 127.0.0.1 -n 2 >nul",
            ")",
            ":done",
            "endlocal",
            "del \"%~f0\"",
        },
        "\r\n");
}

std::string sh_removal_script(const RemovalScript& names, unsigned long pid) {
    const std::string id = std::to_string(pid);
    const std::string folder = "\"$" + names.folder_variable + "\"";
    // A process that has exited but not yet been collected by its parent ("Z" in its stat line)
    // counts as ended. The removal never follows a symbolic link (it removes the link) and never
    // enters a folder that something is mounted on, even a second mount of the same file system,
    // which rm --one-file-system would enter: such a folder stays with all that is mounted there.
    return join_lines(
        {
            "#!/bin/sh",
            "while kill -0 " + id + " 2>/dev/null; do",
            "  case $(sed -n 's/.*) \\(.\\).*/\\1/p' /proc/" + id +
                "/stat 2>/dev/null) in Z) break ;; esac",
            "  sleep 1",
            "done",
            "remove_tree() {",
            "  if [ -L \"$1\" ] || [ ! -d \"$1\" ]; then rm -f -- \"$1\"; return; fi",
            "  find \"$1\" -mindepth 1 -maxdepth 1 ! -type d -exec rm -f -- {} + 2>/dev/null",
            "  for entry in \"$1\"/* \"$1\"/.[!.]* \"$1\"/..?*; do",
            "    if [ -d \"$entry\" ] && [ ! -L \"$entry\" ] && ! mountpoint -q -- \"$entry\"; "
            "then",
            "      remove_tree \"$entry\"",
            "    fi",
            "  done",
            "  rmdir -- \"$1\" 2>/dev/null",
            "}",
            "attempt=0",
            "while [ \"$attempt\" -lt 30 ]; do",
            "  remove_tree " + folder,
            "  [ -e " + folder + " ] || [ -L " + folder + " ] || break",
            "  attempt=$((attempt + 1))",
            "  sleep 1",
            "done",
            "rm -f -- \"$0\"",
        },
        "\n");
}

std::string removal_script_name(const RemovalScript& names, unsigned long pid,
                                const std::string& extension) {
    return names.name_prefix + std::to_string(pid) + extension;
}

EnvironmentAdditions removal_environment(const RemovalScript& names, const std::string& target) {
    return {{names.folder_variable, resolve_path(target)}};
}

std::string removal_working_dir() {
    if (auto temp = get_env("TEMP"); temp && !temp->empty()) {
        return *temp;
    }
    return home_dir();
}

void schedule_removal_after_exit(const RemovalScript& names, const std::string& target,
                                 unsigned long pid) {
    const EnvironmentAdditions environment = removal_environment(names, target);
    RemovalRunner runner = removal_runner(names, pid);
    const std::string script =
        join_path(temp_dir(), removal_script_name(names, pid, runner.extension));
    // A new file: whatever lies at that name (a stale script of a reused process id, or a link
    // planted in a shared temporary folder) is removed as an entry, never written through.
    write_text_file(script, runner.text, WriteMode::create_new);
    runner.arguments.push_back(script);
    try {
        start_detached(runner.interpreter, runner.arguments, removal_working_dir(), environment);
    } catch (const std::exception&) {
        remove_file_if_exists(script);
        throw;
    }
}

}  // namespace zv
