// The payload's member names: where() each member lands below the installation folder, or why it is
// refused, and which files of a member list land on the same file.
//
// The input is a member list, the names separated by NUL bytes (a ZIP reader gives no name with
// a NUL in it); a name that ends with a separator is a folder, as the archive reader decides.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "extract/archive_rules.h"
#include "fuzz_support.h"
#include "install/identity.h"
#include "system/error.h"
#include "system/paths.h"

namespace zv {
namespace {

using fuzz::shown;

struct Target {
    PathStyle style;
    const char* folder;
};

// Installation folders the destinations are checked against, in normal form.
constexpr Target TARGETS[] = {
    {PathStyle::windows, "\\\\server\\share\\Zorvik Velnor"},
    {PathStyle::posix, "/home/ana/Zorvik Velnor"},
};

bool is_folder_name(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Whether the refusal's message is one line of printable text that names the member.
bool is_refusal_message(const std::string& message) {
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return message.rfind("The installer payload is damaged: the entry \"", 0) == 0 ||
           message.rfind("The installer payload cannot be unpacked: the entry \"", 0) == 0;
}

// Whether a name must be refused whatever else it holds: it climbs out with "..", is absolute,
// or names a drive or a stream with ":".
bool must_be_refused(const std::string& name) {
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
        return true;
    }
    if (name.find(':') != std::string::npos) {
        return true;
    }
    for (const std::string& component : split_path(name, PathStyle::windows).components) {
        if (component == "..") {
            return true;
        }
    }
    return false;
}

// Whether Windows stores *component* under that very name, written out here apart from the
// installer's own rule so that a fault in that rule shows: no control character and none of
// < > : " | ? *, no trailing dot or space, and no device name (CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM or LPT with 1 to 9 or a superscript 1, 2 or 3) in any letter case, whatever
// extension and whatever spaces before it follow.
bool windows_stores(const std::string& component) {
    if (component.empty() || component.back() == '.' || component.back() == ' ' ||
        component.find_first_of(std::string("<>:\"|?*", 7)) != std::string::npos) {
        return false;
    }
    for (const char c : component) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    std::string base = component.substr(0, component.find('.'));
    base.erase(base.find_last_not_of(' ') + 1);
    for (char& c : base) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    static const std::set<std::string> devices = [] {
        std::set<std::string> names = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
        for (const char* port : {"COM", "LPT"}) {
            for (const char* number : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9",
                                       "\xC2\xB2", "\xC2\xB3"}) {
                names.insert(std::string(port) + number);
            }
        }
        return names;
    }();
    return !devices.contains(base);
}

// Whether the installer must refuse *name*: it could land outside the folder, or Windows cannot
// store one of its components as written.
bool must_be_refused_anywhere(const std::string& name) {
    if (must_be_refused(name)) {
        return true;
    }
    for (const std::string& component : split_path(name, PathStyle::windows).components) {
        if (!windows_stores(component)) {
            return true;
        }
    }
    return false;
}

void check_landing(const std::string& name, const std::vector<std::string>& components) {
    const auto context = [&] { return "member \"" + shown(name) + "\""; };
    ZV_FUZZ_CHECK(!must_be_refused_anywhere(name), context());
    for (const std::string& component : components) {
        ZV_FUZZ_CHECK(!component.empty() && component != "." && component != "..", context());
        ZV_FUZZ_CHECK(component.find_first_of(std::string("/\\:\0", 4)) == std::string::npos,
                      context());
        ZV_FUZZ_CHECK(windows_stores(component) && windows_name_problem(component).empty(),
                      context());
    }
    for (const Target& target : TARGETS) {
        const char sep = path_separator(target.style);
        std::string relative;
        for (const std::string& component : components) {
            relative += (relative.empty() ? "" : std::string(1, sep)) + component;
        }
        const std::string destination =
            normalize_path(join_path(target.folder, relative, target.style), target.style);
        const auto where = [&] { return context() + " lands at \"" + shown(destination) + "\""; };
        // Inside the folder, one level per component: no component vanished or climbed out.
        ZV_FUZZ_CHECK(is_same_or_inside(destination, target.folder, target.style), where());
        ZV_FUZZ_CHECK(
            split_path(destination, target.style).components.size() ==
                split_path(target.folder, target.style).components.size() + components.size(),
            where());
    }
}

// Whether a file of *members* stands where another member needs a folder (its path runs through
// it, or a folder entry names it): Windows cannot hold both. Only asked of accepted names.
bool file_where_folder_needed(const std::vector<ZipMember>& members) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (const ZipMember& member : members) {
        std::vector<std::string> components = member_relative_components(member.name, PRODUCT_NAME);
        if (components.empty()) {
            continue;
        }
        if (!member.is_directory) {
            files.push_back(file_identity(components));
            components.pop_back();
        }
        while (!components.empty()) {
            folders.push_back(file_identity(components));
            components.pop_back();
        }
    }
    for (const std::string& file : files) {
        for (const std::string& folder : folders) {
            if (file == folder) {
                return true;
            }
        }
    }
    return false;
}

// *members* are plain stored files and folders: the list is refused exactly when a name is, or
// when a file stands where a folder is needed.
void check_placements(const std::vector<ZipMember>& members, bool names_accepted) {
    std::vector<MemberPlacement> placements;
    try {
        placements = place_members(members, PRODUCT_NAME);
    } catch (const InstallerError& refusal) {
        ZV_FUZZ_CHECK(is_refusal_message(refusal.what()), refusal.what());
        ZV_FUZZ_CHECK(!names_accepted || file_where_folder_needed(members), refusal.what());
        return;
    }
    ZV_FUZZ_CHECK(names_accepted && !file_where_folder_needed(members), "");
    ZV_FUZZ_CHECK(placements.size() == members.size(), "");
    // Of the files that Windows takes for one, the last in archive order lands.
    std::map<std::string, std::size_t> last_at;
    for (std::size_t i = 0; i < members.size(); ++i) {
        ZV_FUZZ_CHECK(
            placements[i].components == member_relative_components(members[i].name, PRODUCT_NAME),
            shown(members[i].name));
        if (!members[i].is_directory && !placements[i].components.empty()) {
            last_at[file_identity(placements[i].components)] = i;
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        const bool lands = !members[i].is_directory && !placements[i].components.empty() &&
                           last_at[file_identity(placements[i].components)] == i;
        const bool counts = !members[i].is_directory && !placements[i].components.empty();
        ZV_FUZZ_CHECK(placements[i].superseded == (counts && !lands), shown(members[i].name));
    }
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zv;
    std::vector<ZipMember> members;
    bool names_accepted = true;
    for (std::string& name : fuzz::split(fuzz::as_text(data, size), '\0')) {
        try {
            check_landing(name, member_relative_components(name, PRODUCT_NAME));
        } catch (const InstallerError& refusal) {
            ZV_FUZZ_CHECK(is_refusal_message(refusal.what()), refusal.what());
            // Nothing else is refused: a name that Windows stores and that stays inside lands.
            ZV_FUZZ_CHECK(must_be_refused_anywhere(name), refusal.what());
            names_accepted = false;
        }
        ZipMember member;
        member.is_directory = is_folder_name(name);
        member.name = std::move(name);
        members.push_back(std::move(member));
    }
    check_placements(members, names_accepted);
    return 0;
}
