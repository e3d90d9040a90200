// Tcl 8.6 reads its script library (init.tcl, tk.tcl, ttk, the encodings) from disk, and this
// executable is the whole installer: it carries the library as a packed resource and unpacks it
// into the run's own folder under the temporary folder (system/run_folder.h) for as long as the
// process runs.
#include <tcl.h>
#include <windows.h>

#include <vector>

#include "install/extract.h"
#include "install/paths.h"
#include "resources/windows/resource_ids.h"
#include "system/error.h"
#include "system/files.h"
#include "system/run_folder.h"
#include "system/windows_support.h"
#include "ui/tcl_runtime.h"

#if TCL_MAJOR_VERSION < 9
using Tcl_Size = int;
#endif

namespace zv {
namespace {

// The bytes of the packed library, part of the executable's image for as long as it runs.
std::string_view packed_library() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(ZV_TCLTK_LIBRARY_RESOURCE), RT_RCDATA);
    HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        throw InstallerError("The Tcl/Tk script library is missing from the installer.");
    }
    return {static_cast<const char*>(data), SizeofResource(nullptr, found)};
}

void set_variable(const wchar_t* name, const std::string& value) {
    // _wputenv_s sets both the C runtime's copy, from which Tcl fills its env array, and the
    // process environment, which Tcl searches for its library.
    if (_wputenv_s(name, widen(value).c_str()) != 0) {
        throw InstallerError("Cannot set the environment variable " + narrow(name));
    }
}

// The unpacked library, in the run's own folder, which goes when the process ends. Tcl holds no
// file in it open once an interpreter has started, so it can go while the interpreter still
// exists.
class PrivateLibrary {
  public:
    PrivateLibrary() : folder_(join_path(run_folder(), "tcl")) {
        try {
            unpack();
        } catch (...) {
            remove_tree_best_effort(folder_);
            throw;
        }
    }
    PrivateLibrary(const PrivateLibrary&) = delete;
    PrivateLibrary& operator=(const PrivateLibrary&) = delete;

    const std::string& folder() const { return folder_; }

  private:
    void unpack() {
        create_directories(folder_);
        // The library unpacks like a payload: member names checked, then every file written.
        const std::string archive = join_path(folder_, "library.zip");
        {
            const std::string_view bytes = packed_library();
            OutputFile file(archive);
            file.write(bytes.data(), bytes.size());
            file.close();
        }
        extract_payload(archive, folder_);
        remove_file_if_exists(archive);
        set_variable(L"TCL_LIBRARY", join_path(folder_, "tcl8.6"));
        set_variable(L"TK_LIBRARY", join_path(folder_, "tk8.6"));
    }

    std::string folder_;
};

const PrivateLibrary* private_library = nullptr;

// A path as Tcl writes it, with forward slashes.
std::string tcl_path(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

// Runs one command given as its words (never as script text).
int run(Tcl_Interp* interp, std::initializer_list<std::string_view> words) {
    std::vector<Tcl_Obj*> objects;
    for (std::string_view word : words) {
        Tcl_Obj* object = Tcl_NewStringObj(word.data(), static_cast<Tcl_Size>(word.size()));
        Tcl_IncrRefCount(object);
        objects.push_back(object);
    }
    const int status = Tcl_EvalObjv(interp, static_cast<Tcl_Size>(objects.size()), objects.data(),
                                    TCL_EVAL_GLOBAL);
    for (Tcl_Obj* object : objects) {
        Tcl_DecrRefCount(object);
    }
    return status;
}

}  // namespace

void prepare_tcl_runtime() {
    static const PrivateLibrary library;
    private_library = &library;
}

int confine_tcl_packages(Tcl_Interp* interp) {
    if (private_library == nullptr) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("the Tcl/Tk script library is not ready", -1));
        return TCL_ERROR;
    }
    // Tcl would also look beside the executable (its ..\lib), in TCLLIBPATH and in the module
    // paths from TCL8.x_TM_PATH: the installer runs from folders like Downloads, where anything
    // may lie, so only the private library may supply Tcl code.
    const std::string folder = private_library->folder();
    if (run(interp, {"set", "::auto_path", ""}) != TCL_OK ||
        run(interp, {"lappend", "::auto_path", tcl_path(join_path(folder, "tcl8.6"))}) != TCL_OK ||
        run(interp, {"::tcl::tm::path", "list"}) != TCL_OK) {
        return TCL_ERROR;
    }
    Tcl_Obj* module_paths = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(module_paths);
    Tcl_Size count = 0;
    Tcl_Obj** paths = nullptr;
    int status = Tcl_ListObjGetElements(interp, module_paths, &count, &paths);
    for (Tcl_Size i = 0; status == TCL_OK && i < count; ++i) {
        status = run(interp, {"::tcl::tm::path", "remove", Tcl_GetString(paths[i])});
    }
    Tcl_DecrRefCount(module_paths);
    if (status != TCL_OK) {
        return status;
    }
    return run(interp, {"::tcl::tm::path", "add", tcl_path(join_path(folder, "tcl8/8.5"))});
}

}  // namespace zv
