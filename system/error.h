// Errors that reach the user.
//
// Every failure travels as an exception whose what() is a text a user may read. Messages that the
// installer composes itself are InstallerError; failures of the operating system are
// std::system_error carrying the system's own description.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace zv {

class InstallerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The last failure of the calling thread as reported by the operating system (errno on POSIX,
// GetLastError on Windows), in a category whose messages are the system's own descriptions.
std::error_code last_system_error();

// Builds the exception for a failed system call: "<context>: <system description>".
std::system_error system_failure(const std::error_code& code, const std::string& context);

// Throws system_failure() of the calling thread's last system error: what a failed system call
// reports.
[[noreturn]] void throw_last_error(const std::string& context);

// Whether a failure means that access was refused: a file held open by another process, a
// read-only file, a folder where a file should be, a folder without write permission, a running
// executable.
bool is_access_denied(const std::error_code& code);

// Throws the InstallerError with *message*, keeping the exception being handled as its cause.
// Must be called from inside a catch block.
[[noreturn]] void rethrow_as(const std::string& message);

}  // namespace zv
