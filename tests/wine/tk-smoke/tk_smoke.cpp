// Brings up the statically linked Tk the way the installer does and reports what it saw.
//
//   tk-smoke.exe REPORT-FILE
//
// The program unpacks the script library carried in its resources into a private folder under
// %TEMP%, points TCL_LIBRARY and TK_LIBRARY at it, creates an interpreter with Tk, sizes the
// root window to 760x500, lets Tk lay it out and writes what `winfo` reads back to REPORT-FILE
// (a GUI program has no console). The folder is removed before the program ends.
//
// Report lines: "size WxH" (the root window), "screen WxH", "encoding <Tcl's system encoding>",
// "expected-encoding cp<ANSI code page>", "package-search private|leaks <folder>",
// "os <Windows version>", "theme <ttk theme>", "zlib-crc32 <of hello>", or "error <text>" when
// something failed.
#include <tcl.h>
#include <tk.h>
#include <windows.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "resource_ids.h"

#ifndef TCL_SIZE_MAX
using Tcl_Size = int;  // Tcl 8.6 counts in int; Tcl 9 defines Tcl_Size itself.
#endif

namespace fs = std::filesystem;

namespace {

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// An archive member name we are willing to create: relative, '/'-separated, no empty, "." or
// ".." parts, nothing Windows would read as a drive, stream or second separator.
bool is_safe_member_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') {
        return false;
    }
    if (name.find_first_of("\\:*?\"<>|") != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The bytes of an RCDATA resource of this executable; they live as long as the process.
std::string_view resource_bytes(int id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        throw std::runtime_error("the script library is missing from the executable");
    }
    return {static_cast<const char*>(data), SizeofResource(nullptr, found)};
}

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

void unpack_zip(std::string_view bytes, const fs::path& destination) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        throw std::runtime_error(std::string("script library: ") + zip_error_strerror(&error));
    }
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        zip_source_free(source);
        std::string message = std::string("script library: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(message);
    }
    zip_error_fini(&error);

    std::vector<char> buffer(64 * 1024);
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        auto entry = static_cast<zip_uint64_t>(index);
        const char* raw_name = zip_get_name(archive.get(), entry, 0);
        std::string name = raw_name ? raw_name : "";
        if (!is_safe_member_name(name)) {
            throw std::runtime_error("script library: unexpected member name " + name);
        }
        fs::path target = destination / fs::path(std::u8string(name.begin(), name.end()));
        fs::create_directories(target.parent_path());

        std::unique_ptr<zip_file_t, ZipFileCloser> member(zip_fopen_index(archive.get(), entry, 0));
        if (!member) {
            throw std::runtime_error("script library: " + std::string(zip_strerror(archive.get())));
        }
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        for (;;) {
            zip_int64_t got = zip_fread(member.get(), buffer.data(), buffer.size());
            if (got < 0) {
                throw std::runtime_error("script library: " +
                                         std::string(zip_file_strerror(member.get())));
            }
            if (got == 0) {
                break;
            }
            out.write(buffer.data(), static_cast<std::streamsize>(got));
        }
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + utf8_from_wide(target.native()));
        }
    }
}

// A folder of our own under %TEMP%, removed again when the program is done with it.
class PrivateFolder {
  public:
    PrivateFolder() {
        fs::path base = fs::temp_directory_path();
        for (unsigned attempt = 0;; ++attempt) {
            fs::path candidate = base / (L"zv-tk-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                         std::to_wstring(attempt));
            if (fs::create_directory(candidate)) {
                path_ = candidate;
                return;
            }
        }
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder() {
        std::error_code ignored;  // best effort: a leftover folder in %TEMP% harms nobody
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void set_environment(const wchar_t* name, const fs::path& value) {
    // _wputenv_s changes both the C runtime's copy (Tcl's env array) and the process
    // environment (Tcl's library search).
    if (_wputenv_s(name, value.c_str()) != 0) {
        throw std::runtime_error("cannot set " + utf8_from_wide(name));
    }
}

struct InterpDeleter {
    void operator()(Tcl_Interp* interp) const { Tcl_DeleteInterp(interp); }
};
using Interp = std::unique_ptr<Tcl_Interp, InterpDeleter>;

std::string error_of(Tcl_Interp* interp) {
    std::string text = Tcl_GetStringResult(interp);
    if (const char* info = Tcl_GetVar2(interp, "errorInfo", nullptr, TCL_GLOBAL_ONLY)) {
        text += " | ";
        text += info;
    }
    return text;
}

// Runs one command given as its words (never as script text) and returns its result.
std::string run(Tcl_Interp* interp, std::initializer_list<std::string_view> words) {
    std::vector<Tcl_Obj*> objv;
    for (std::string_view word : words) {
        Tcl_Obj* obj = Tcl_NewStringObj(word.data(), static_cast<Tcl_Size>(word.size()));
        Tcl_IncrRefCount(obj);
        objv.push_back(obj);
    }
    int code =
        Tcl_EvalObjv(interp, static_cast<Tcl_Size>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* obj : objv) {
        Tcl_DecrRefCount(obj);
    }
    if (code != TCL_OK) {
        throw std::runtime_error(error_of(interp));
    }
    Tcl_Size length = 0;
    const char* result = Tcl_GetStringFromObj(Tcl_GetObjResult(interp), &length);
    return {result, static_cast<std::size_t>(length)};
}

// Like run(), for a command whose result is a list.
std::vector<std::string> run_list(Tcl_Interp* interp,
                                  std::initializer_list<std::string_view> words) {
    run(interp, words);
    Tcl_Size count = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(interp, Tcl_GetObjResult(interp), &count, &elements) != TCL_OK) {
        throw std::runtime_error(error_of(interp));
    }
    std::vector<std::string> out;
    for (Tcl_Size i = 0; i < count; ++i) {
        out.emplace_back(Tcl_GetString(elements[i]));
    }
    return out;
}

std::string utf8_path(const fs::path& path) {
    std::u8string text = path.generic_u8string();
    return {text.begin(), text.end()};
}

// Tcl would also look for packages beside the executable (its ../lib), in TCLLIBPATH and in
// TCL8.x_TM_PATH. The installer may start from a folder that others can write to, so only the
// private library may supply Tcl code: called after Tcl_Init, before Tk_Init loads msgcat.
void confine_package_search(Tcl_Interp* interp, const fs::path& library) {
    run(interp, {"set", "::auto_path", ""});
    run(interp, {"lappend", "::auto_path", utf8_path(library / L"tcl8.6")});
    for (const std::string& path : run_list(interp, {"::tcl::tm::path", "list"})) {
        run(interp, {"::tcl::tm::path", "remove", path});
    }
    run(interp, {"::tcl::tm::path", "add", utf8_path(library / L"tcl8" / L"8.5")});
}

// "private" when every folder Tcl searches for packages lies inside the library folder.
std::string package_search(Tcl_Interp* interp, const fs::path& library) {
    std::string inside = utf8_path(library) + "/";
    std::vector<std::string> paths = run_list(interp, {"set", "::auto_path"});
    for (const std::string& path : run_list(interp, {"::tcl::tm::path", "list"})) {
        paths.push_back(path);
    }
    for (const std::string& path : paths) {
        std::string normal = run(interp, {"file", "normalize", path});
        if (normal.compare(0, inside.size(), inside) != 0) {
            return "leaks " + path;
        }
    }
    return "private";
}

std::string expected_system_encoding() {
    UINT acp = GetACP();
    return acp == CP_UTF8 ? "utf-8" : "cp" + std::to_string(acp);
}

std::string show_window() {
    PrivateFolder library;
    unpack_zip(resource_bytes(ZV_TCLTK_LIBRARY_RESOURCE), library.path());
    set_environment(L"TCL_LIBRARY", library.path() / L"tcl8.6");
    set_environment(L"TK_LIBRARY", library.path() / L"tk8.6");

    std::string report;
    Tcl_FindExecutable(nullptr);  // Windows asks GetModuleFileNameW itself
    {
        Interp interp(Tcl_CreateInterp());
        if (Tcl_Init(interp.get()) != TCL_OK) {
            throw std::runtime_error(error_of(interp.get()));
        }
        confine_package_search(interp.get(), library.path());
        if (Tk_Init(interp.get()) != TCL_OK) {
            throw std::runtime_error(error_of(interp.get()));
        }
        run(interp.get(), {"wm", "geometry", ".", "760x500"});
        run(interp.get(), {"update"});
        report += "size " + run(interp.get(), {"winfo", "width", "."}) + "x" +
                  run(interp.get(), {"winfo", "height", "."}) + "\n";
        report += "screen " + run(interp.get(), {"winfo", "screenwidth", "."}) + "x" +
                  run(interp.get(), {"winfo", "screenheight", "."}) + "\n";
        report += "encoding " + run(interp.get(), {"encoding", "system"}) + "\n";
        report += "expected-encoding " + expected_system_encoding() + "\n";
        report += "package-search " + package_search(interp.get(), library.path()) + "\n";
        report += "os " + run(interp.get(), {"set", "tcl_platform(osVersion)"}) + "\n";
        report += "theme " + run(interp.get(), {"ttk::style", "theme", "use"}) + "\n";
        // Tcl's zlib command runs on the same zlib that libzip used to unpack the library.
        report += "zlib-crc32 " + run(interp.get(), {"zlib", "crc32", "hello"}) + "\n";
        run(interp.get(), {"destroy", "."});
    }
    Tcl_Finalize();  // closes every file Tcl has open in the folder before it goes
    return report;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The C runtime splits the command line the Windows way (-municode: wide strings).
    if (__argc != 2 || __wargv == nullptr) {
        return 2;
    }
    fs::path report_path = __wargv[1];

    std::string report;
    int status = 0;
    try {
        report = show_window();
    } catch (const std::exception& e) {
        report = std::string("error ") + e.what() + "\n";
        status = 1;
    }
    std::ofstream out(report_path, std::ios::binary | std::ios::trunc);
    out << report;
    out.flush();
    return out ? status : 3;
}
