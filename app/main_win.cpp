// The Windows entry point. The executable is a windowed program; the marker lines of the modes
// without a window still reach a console or a pipe: an inherited standard output is used as it
// is, otherwise the program attaches to its parent's console when there is one.
#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/modes.h"
#include "system/windows_support.h"

namespace {

// Writes UTF-8 text to a standard handle: as UTF-16 to a console, so any folder name displays
// intact, and as UTF-8 bytes to a pipe or a file.
class HandleBuffer : public std::streambuf {
  public:
    explicit HandleBuffer(DWORD which) : which_(which) {}

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            pending_ += static_cast<char>(c);
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        if (pending_.empty()) {
            return 0;
        }
        HANDLE handle = GetStdHandle(which_);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            if (!attached_) {
                attached_ = true;
                AttachConsole(ATTACH_PARENT_PROCESS);
            }
            // Read access too: GetConsoleMode needs it to recognise the console below.
            handle =
                CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                pending_.clear();
                return 0;
            }
            SetStdHandle(which_, handle);
        }
        DWORD mode = 0;
        DWORD written = 0;
        if (GetConsoleMode(handle, &mode)) {
            const std::wstring wide = zv::widen(pending_);
            WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            WriteFile(handle, pending_.data(), static_cast<DWORD>(pending_.size()), &written,
                      nullptr);
        }
        pending_.clear();
        return 0;
    }

  private:
    DWORD which_;
    std::string pending_;
    static inline bool attached_ = false;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Libraries load from the system folder only, never from beside the installer (which runs
    // from Downloads, where anything may lie).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(zv::narrow(argv[i]));
    }
    HandleBuffer out_buffer(STD_OUTPUT_HANDLE);
    HandleBuffer err_buffer(STD_ERROR_HANDLE);
    std::ostream out(&out_buffer);
    std::ostream err(&err_buffer);
    // ZV_PACKAGED is 1 in the build of the program that is packed with its data (make_package).
    const int status = zv::run_installer(
        arguments, out, err, ZV_PACKAGED ? zv::Packaging::packaged : zv::Packaging::loose);
    out.flush();
    err.flush();
    return status;
}
