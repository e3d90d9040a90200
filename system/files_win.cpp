#include <windows.h>

#include <vector>

#include "system/error.h"
#include "system/files.h"
#include "system/windows_support.h"

namespace zv {
namespace {

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

[[noreturn]] void fail(const std::string& context) {
    throw system_failure(last_system_error(), context);
}

HANDLE open_file(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                 DWORD flags) {
    return CreateFileW(win32_path(path).c_str(), access, share, nullptr, disposition, flags,
                       nullptr);
}

std::string strip_long_prefix(std::wstring path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        path = L"\\\\" + path.substr(8);
    } else if (path.rfind(L"\\\\?\\", 0) == 0) {
        path = path.substr(4);
    }
    return narrow(path);
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path), handle_(0) {
    HANDLE file =
        open_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) {
        fail("Cannot open " + path);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

InputFile::~InputFile() {
    CloseHandle(handle_of(handle_));
}

std::size_t InputFile::read(void* buffer, std::size_t size) {
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handle_of(handle_), buffer, wanted, &read, nullptr)) {
        fail("Cannot read " + path_);
    }
    return read;
}

void InputFile::seek(std::uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_of(handle_), position, nullptr, FILE_BEGIN)) {
        fail("Cannot read " + path_);
    }
}

std::uint64_t InputFile::size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_of(handle_), &size)) {
        fail("Cannot read " + path_);
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

OutputFile::OutputFile(const std::string& path) : path_(path), handle_(0) {
    HANDLE file =
        open_file(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) {
        fail("Cannot write " + path);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

OutputFile::~OutputFile() {
    if (handle_ != 0) {
        CloseHandle(handle_of(handle_));
    }
}

void OutputFile::write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(handle_of(handle_), bytes, chunk, &written, nullptr)) {
            fail("Cannot write " + path_);
        }
        bytes += written;
        size -= written;
    }
}

void OutputFile::close() {
    HANDLE file = handle_of(handle_);
    handle_ = 0;
    if (!CloseHandle(file)) {
        fail("Cannot write " + path_);
    }
}

void copy_file_with_times(const std::string& source, const std::string& destination) {
    // CopyFileW keeps the modification time and the attributes and replaces the destination.
    if (!CopyFileW(win32_path(source).c_str(), win32_path(destination).c_str(), FALSE)) {
        fail("Cannot copy " + source + " to " + destination);
    }
}

bool is_link(const std::string& path) {
    // Symbolic links, junctions and mount points are all reparse points.
    const DWORD attributes = GetFileAttributesW(win32_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string resolve_path(const std::string& path) {
    const std::wstring full = win32_path(path);
    HANDLE file =
        CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A path that does not exist (yet) is only made absolute.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return strip_long_prefix(full);
        }
        SetLastError(error);
        fail("Cannot resolve " + path);
    }
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length < buffer.size()) {
            break;
        }
        buffer.resize(length + 1);
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (length == 0) {
        SetLastError(error);
        fail("Cannot resolve " + path);
    }
    return strip_long_prefix(std::wstring(buffer.data(), length));
}

}  // namespace zv
