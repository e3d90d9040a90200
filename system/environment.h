// What the process knows about its surroundings.
#pragma once

#include <optional>
#include <string>

namespace zv {

// The value of an environment variable; empty optional when it is not set.
std::optional<std::string> get_env(const std::string& name);

// The user's home folder.
std::string home_dir();

// *path* with a leading "~" (alone or before a separator) replaced by the home folder, in normal
// form; any other path unchanged ("~ana/x" and "a/~/x" included).
std::string expand_home(const std::string& path);

// The path of the program's main file as the system reports it (not resolved).
std::string self_executable_path();

// The process's own identifier.
unsigned long current_process_id();

// The system's temporary folder.
std::string temp_dir();

}  // namespace zv

namespace zv {

// Today's local date as eight digits: year, month, day.
std::string local_date_text();

}  // namespace zv
