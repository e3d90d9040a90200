// The executable is the whole installer: it carries Tcl's and Tk's script library (init.tcl and
// the scripts it loads, tk.tcl, ttk, msgcat, the code-page encodings) as a ZIP archive in its
// resources, laid out as tcl_library/ and tk_library/. Tcl's zipfs mounts that archive where it
// lies in the executable's image: nothing is unpacked, and nothing on disk takes its place.
#include <tcl.h>
#include <windows.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "package/archive_in_memory.h"
#include "package/package.h"
#include "resources/windows/resource_ids.h"
#include "system/error.h"
#include "ui/tcl_runtime.h"

namespace zv {
namespace {

constexpr const char* MOUNT_POINT = "//zipfs:/app";
constexpr const char* TCL_LIBRARY_DIR = "//zipfs:/app/tcl_library";
constexpr const char* TK_LIBRARY_DIR = "//zipfs:/app/tk_library";
constexpr const char* ENCODING_DIR = "//zipfs:/app/tcl_library/encoding";

// The bytes of the packed library, part of the executable's image for as long as it runs; empty
// when the executable has none.
std::string_view packed_library() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(ZV_TCLTK_LIBRARY_RESOURCE), RT_RCDATA);
    HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return {};
    }
    return {static_cast<const char*>(data), SizeofResource(nullptr, found)};
}

// Whether the library is mounted; decided once, before the first interpreter.
bool library_mounted = false;

// Whether each of *members* (by name, with its contents) reads whole and unchanged from the
// mounted library through Tcl's own file system, as the scripts will be read.
bool reads_back(const std::map<std::string, std::string>& members) {
    std::string buffer;
    for (const auto& [name, contents] : members) {
        Tcl_Obj* path = Tcl_NewStringObj((std::string(MOUNT_POINT) + "/" + name).c_str(), -1);
        Tcl_IncrRefCount(path);
        Tcl_Channel channel = Tcl_FSOpenFileChannel(nullptr, path, "rb", 0);
        Tcl_DecrRefCount(path);
        if (channel == nullptr) {
            return false;
        }
        // One byte more than the member holds: a blocking read stops only at the end of it.
        buffer.assign(contents.size() + 1, '\0');
        const Tcl_Size read =
            Tcl_Read(channel, buffer.data(), static_cast<Tcl_Size>(buffer.size()));
        Tcl_Close(nullptr, channel);
        if (read != static_cast<Tcl_Size>(contents.size()) ||
            buffer.compare(0, contents.size(), contents) != 0) {
            return false;
        }
    }
    return true;
}

void mount_library() {
    const std::string_view library = packed_library();
    if (library.empty()) {
        return;
    }
    // zipfs reads the archive's directory only; every member is read whole once here, so that a
    // damaged one is found now rather than as a script error halfway through Tk's start. It is
    // read twice: by libzip, which checks the directory against the local headers, and then
    // through zipfs itself, whose view of a member partly comes from its local header alone (a
    // changed flag there makes it an encrypted member that Tcl cannot read).
    std::map<std::string, std::string> members;
    try {
        members = read_archive_in_memory(library);
    } catch (const InstallerError&) {
        return;
    }
    if (TclZipfs_MountBuffer(nullptr, library.data(), library.size(), MOUNT_POINT, 0) != TCL_OK) {
        return;
    }
    if (!reads_back(members)) {
        TclZipfs_Unmount(nullptr, MOUNT_POINT);
        return;
    }
    library_mounted = true;
    // The system encoding is loaded by Tcl_FindExecutable, before any interpreter exists: only
    // from the library, never from a folder that TCL_LIBRARY names.
    Tcl_Obj* search_path = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, search_path, Tcl_NewStringObj(ENCODING_DIR, -1));
    Tcl_SetEncodingSearchPath(search_path);
}

int set_global(Tcl_Interp* interp, const char* name, const char* value) {
    return Tcl_SetVar2(interp, name, nullptr, value, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) != nullptr
               ? TCL_OK
               : TCL_ERROR;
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
    // zipfs needs Tcl's subsystems, and the encoding search path must be set before
    // Tcl_FindExecutable loads the system encoding.
    Tcl_InitSubsystems();
    mount_library();
}

int use_private_library(Tcl_Interp* interp) {
    if (!library_mounted) {
        Tcl_SetObjResult(interp,
                         Tcl_NewStringObj(DAMAGED_INSTALLER_MESSAGE.data(),
                                          static_cast<Tcl_Size>(DAMAGED_INSTALLER_MESSAGE.size())));
        return TCL_ERROR;
    }
    // With tcl_library and tk_library set, Tcl_Init and Tk_Init look nowhere else (not at
    // TCL_LIBRARY, TK_LIBRARY or beside the executable); an auto_path that exists keeps init.tcl
    // from taking TCLLIBPATH.
    if (set_global(interp, "tcl_library", TCL_LIBRARY_DIR) != TCL_OK ||
        set_global(interp, "tk_library", TK_LIBRARY_DIR) != TCL_OK ||
        set_global(interp, "auto_path", "") != TCL_OK) {
        return TCL_ERROR;
    }
    return TCL_OK;
}

int confine_tcl_packages(Tcl_Interp* interp) {
    // init.tcl adds the folder above the executable's (its ..\lib) to the package path, and Tcl
    // modules are also looked for there and in the folders of TCL9.0_TM_PATH and the like: the
    // installer runs from folders like Downloads, where anything may lie, so only the carried
    // library may supply Tcl code.
    if (run(interp, {"set", "::auto_path", ""}) != TCL_OK ||
        run(interp, {"lappend", "::auto_path", TCL_LIBRARY_DIR, TK_LIBRARY_DIR}) != TCL_OK ||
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
    return status;
}

}  // namespace zv
