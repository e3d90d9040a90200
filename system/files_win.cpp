#include "system/files_win.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "system/error.h"
#include "system/files.h"
#include "system/windows_support.h"

namespace zv {
namespace {

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

HANDLE open_file(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                 DWORD flags) {
    return CreateFileW(win32_path(path).c_str(), access, share, nullptr, disposition, flags,
                       nullptr);
}

// The attributes of what *path* leads to, links followed; nothing when it cannot be reached.
std::optional<DWORD> target_attributes(const std::string& path) {
    const std::wstring full = win32_path(path);
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return attributes;
    }
    const UniqueHandle file(
        CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) {
        return std::nullopt;
    }
    return info.dwFileAttributes;
}

bool is_folder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates *folder* (in extended form) and the missing folders above it; false with the system's
// error set when that fails. An existing folder is fine.
bool make_folder(const std::wstring& folder) {
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
        return true;
    }
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        // The parent is missing too: made first, unless it is a root (the drive is missing).
        const std::size_t separator = folder.rfind(L'\\');
        const bool has_parent = separator != std::wstring::npos && separator > 0 &&
                                folder[separator - 1] != L':' && folder[separator - 1] != L'\\';
        if (has_parent && make_folder(folder.substr(0, separator))) {
            if (CreateDirectoryW(folder.c_str(), nullptr)) {
                return true;
            }
            error = GetLastError();
        }
    }
    if (is_folder(GetFileAttributesW(folder.c_str()))) {
        return true;  // there already (a drive root answers "access denied")
    }
    SetLastError(error);
    return false;
}

}  // namespace

std::optional<FileFacts> file_facts(const std::wstring& full, bool follow) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (follow ? DWORD{0} : DWORD{FILE_FLAG_OPEN_REPARSE_POINT});
    // Reading attributes only is allowed whatever sharing the file's other users asked for.
    const UniqueHandle file(CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) {
        return std::nullopt;
    }
    return FileFacts{info.dwFileAttributes, info.nNumberOfLinks, info.dwVolumeSerialNumber,
                     (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool shares_data(const FileFacts& entry) {
    return (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
           ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && entry.links > 1);
}

bool remove_entry(const std::wstring& full, DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(full.c_str())
                                                        : DeleteFileW(full.c_str());
}

std::optional<std::vector<FolderEntry>> folder_entries(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::vector<FolderEntry> entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            entries.push_back({std::wstring(name), found.dwFileAttributes,
                               (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow});
        }
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        return std::nullopt;
    }
    return entries;
}

bool path_exists(const std::string& path) {
    // The entry itself, also a link that leads nowhere.
    return GetFileAttributesW(win32_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_regular_file(const std::string& path) {
    const auto attributes = target_attributes(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool is_directory(const std::string& path) {
    const auto attributes = target_attributes(path);
    return attributes && is_folder(*attributes);
}

void create_directories(const std::string& path) {
    std::wstring folder = extended_path(path);
    while (folder.size() > 7 && folder.back() == L'\\') {
        folder.pop_back();
    }
    if (!make_folder(folder)) {
        throw_last_error("Cannot create the folder " + path);
    }
}

void remove_file_if_exists(const std::string& path) noexcept {
    try {
        const std::wstring full = win32_path(path);
        const DWORD attributes = GetFileAttributesW(full.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
            DeleteFileW(full.c_str());
        }
    } catch (const std::exception&) {
        // Only building the path can throw (out of memory): nothing removed.
    }
}

void remove_empty_dir(const std::string& path) noexcept {
    try {
        const std::wstring full = win32_path(path);
        const DWORD attributes = GetFileAttributesW(full.c_str());
        if (is_folder(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            RemoveDirectoryW(full.c_str());  // refuses a folder that is not empty
        }
    } catch (const std::exception&) {
        // Only building the path can throw (out of memory): nothing removed.
    }
}

std::vector<std::string> list_directory(const std::string& folder) {
    std::vector<std::string> names;
    if (const auto entries = folder_entries(extended_path(folder))) {
        for (const FolderEntry& entry : *entries) {
            names.push_back(narrow(entry.name));
        }
    }
    return names;
}

InputFile::InputFile(const std::string& path) : path_(path), handle_(0) {
    HANDLE file =
        open_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) {
        throw_last_error("Cannot open " + path);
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
        throw_last_error("Cannot read " + path_);
    }
    return read;
}

void InputFile::seek(std::uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_of(handle_), position, nullptr, FILE_BEGIN)) {
        throw_last_error("Cannot read " + path_);
    }
}

std::uint64_t InputFile::size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_of(handle_), &size)) {
        throw_last_error("Cannot read " + path_);
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

OutputFile::OutputFile(const std::string& path, WriteMode mode) : path_(path), handle_(0) {
    const std::wstring full = win32_path(path);
    if (mode == WriteMode::rewrite) {
        // Most files are new: created at once, without looking first.
        HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            return;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            throw_last_error("Cannot write " + path);
        }
    }
    DWORD disposition = CREATE_ALWAYS;
    if (mode == WriteMode::create_new) {
        const DWORD attributes = GetFileAttributesW(full.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !remove_entry(full, attributes)) {
            throw_last_error("Cannot write " + path);
        }
        disposition = CREATE_NEW;
    } else if (const auto entry = file_facts(full, false); entry && shares_data(*entry)) {
        if (!remove_entry(full, entry->attributes)) {
            throw_last_error("Cannot write " + path);
        }
        disposition = CREATE_NEW;
    }
    HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw_last_error("Cannot write " + path);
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
            throw_last_error("Cannot write " + path_);
        }
        bytes += written;
        size -= written;
    }
}

void OutputFile::close() {
    HANDLE file = handle_of(handle_);
    handle_ = 0;
    if (!CloseHandle(file)) {
        throw_last_error("Cannot write " + path_);
    }
}

bool is_link(const std::string& path) {
    // Symbolic links, junctions and mount points are all reparse points.
    const DWORD attributes = GetFileAttributesW(win32_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string absolute_path(const std::string& path) {
    const std::wstring relative = widen(path);
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFullPathNameW(relative.c_str(), static_cast<DWORD>(buffer.size()),
                                              buffer.data(), nullptr);
        if (length == 0) {
            throw_last_error("Cannot resolve " + path);
        }
        if (length < buffer.size()) {
            return narrow(std::wstring_view(buffer.data(), length));
        }
        buffer.resize(length);
    }
}

std::string resolve_path(const std::string& path) {
    const std::wstring full = win32_path(path);
    const UniqueHandle file(
        CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        // A path that does not exist (yet) is only made absolute.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return without_long_prefix(full);
        }
        throw_last_error("Cannot resolve " + path);
    }
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length =
            GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length < buffer.size()) {
            break;
        }
        buffer.resize(length + 1);
    }
    if (length == 0) {
        throw_last_error("Cannot resolve " + path);
    }
    return without_long_prefix(std::wstring_view(buffer.data(), length));
}

}  // namespace zv
