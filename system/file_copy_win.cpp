#include <windows.h>

#include <memory>
#include <string>

#include "system/error.h"
#include "system/file_copy.h"
#include "system/files_win.h"
#include "system/windows_support.h"

namespace zv {

void copy_file_with_times(const std::string& source, const std::string& destination) {
    const std::wstring from = win32_path(source);
    const std::wstring to = win32_path(destination);
    if (const auto entry = file_facts(to, false)) {
        const auto origin = file_facts(from, true);
        const bool same_file = origin && origin->same_file(*entry);
        if (shares_data(*entry)) {
            // CopyFileW would write through the link, or into the data the source shares. A
            // running program's other name cannot be removed; when it is the source itself, it
            // holds the copy already.
            if (!remove_entry(to, entry->attributes)) {
                if (same_file) {
                    return;
                }
                throw_last_error("Cannot copy " + source + " to " + destination);
            }
        } else if (same_file) {
            return;  // the source leads to this very file: it holds the copy already
        }
    }
    // CopyFileW keeps the modification time and the attributes and replaces the destination.
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        throw_last_error("Cannot copy " + source + " to " + destination);
    }
}

// Here the copy is made when it is placed: CopyFileW copies as fast as anything this process
// could do ahead of time.
struct PreparedCopy::State {
    std::string source;
    std::string destination;
};

PreparedCopy::PreparedCopy(const std::string& source, const std::string& destination)
    : state_(std::make_unique<State>()) {
    state_->source = source;
    state_->destination = destination;
}

PreparedCopy::~PreparedCopy() = default;

void PreparedCopy::place() {
    copy_file_with_times(state_->source, state_->destination);
}

void remove_download_mark(const std::string& path) {
    const std::wstring stream = win32_path(path) + L":Zone.Identifier";
    if (DeleteFileW(stream.c_str())) {
        return;
    }
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:  // no mark
        case ERROR_INVALID_NAME:    // a file system without alternate streams
        case ERROR_INVALID_PARAMETER:
        case ERROR_NOT_SUPPORTED:
            return;
        default:
            throw_last_error("Cannot remove the download mark of " + path);
    }
}

}  // namespace zv
