#include "extract/archive_rules.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "system/error.h"
#include "system/paths.h"
#include "system/text.h"
#include "system/utf8.h"

namespace zv {
namespace {

// *text* with control characters written as \xNN, so that a message stays on its lines.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] void refuse(std::string_view name, const std::string& why) {
    throw InstallerError("The installer payload is damaged: the entry \"" + shown(name) + "\" " +
                         why + ".");
}

[[noreturn]] void refuse_method(std::string_view name, const std::string& why) {
    throw InstallerError("The installer payload cannot be unpacked: the entry \"" + shown(name) +
                         "\" " + why + ".");
}

// Whether *text* equals *upper* (in capitals) without regard to the case of ASCII letters.
bool equals_upper(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c =
            text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i]) {
            return false;
        }
    }
    return true;
}

// Whether *base* (a name without what follows its first dot) names a device on Windows.
bool is_device_name(std::string_view base) {
    // Windows ignores spaces between the device name and its extension.
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (equals_upper(base, device)) {
            return true;
        }
    }
    if (base.size() < 4 ||
        (!equals_upper(base.substr(0, 3), "COM") && !equals_upper(base.substr(0, 3), "LPT"))) {
        return false;
    }
    const std::string_view digit = base.substr(3);
    if (digit.size() == 1) {
        return digit[0] >= '1' && digit[0] <= '9';
    }
    // The superscript digits one, two and three, which Windows takes for 1, 2 and 3 here.
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

std::string windows_name_problem(std::string_view component) {
    const auto quoted = [component] { return "\"" + shown(component) + "\""; };
    for (const char c : component) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            return quoted() + " contains a control character";
        }
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
            return quoted() + " contains the character \"" + std::string(1, c) + "\"";
        }
    }
    if (!component.empty() && component.back() == '.') {
        return quoted() + " ends with a dot";
    }
    if (!component.empty() && component.back() == ' ') {
        return quoted() + " ends with a space";
    }
    if (is_device_name(component.substr(0, component.find('.')))) {
        return quoted() + " is the name of a device";
    }
    return {};
}

std::vector<std::string> member_relative_components(std::string_view name,
                                                    std::string_view top_folder) {
    if (name.empty()) {
        return {};
    }
    const auto outside = [&name]() {
        refuse(name, "would be written outside the installation folder");
    };
    if (name.front() == '/' || name.front() == '\\' || name.find(':') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        outside();
    }
    std::vector<std::string> components = split_path(name, PathStyle::windows).components;
    for (const std::string& component : components) {
        if (component == "..") {
            outside();
        }
    }
    for (const std::string& component : components) {
        const std::string problem = windows_name_problem(component);
        if (!problem.empty()) {
            refuse(name, "has a name that Windows cannot store: " + problem);
        }
    }
    if (!components.empty() && !top_folder.empty() && components.front() == top_folder) {
        components.erase(components.begin());
    }
    return components;
}

std::string compression_method_name(std::uint16_t method) {
    static const std::unordered_map<std::uint16_t, std::string_view> names = {
        {0, "no compression (stored)"},
        {1, "Shrink"},
        {2, "Reduce"},
        {3, "Reduce"},
        {4, "Reduce"},
        {5, "Reduce"},
        {6, "Implode"},
        {8, "Deflate"},
        {9, "Deflate64"},
        {10, "PKWARE DCL Implode"},
        {12, "BZIP2"},
        {14, "LZMA"},
        {16, "IBM z/OS CMPSC"},
        {18, "IBM TERSE"},
        {19, "IBM LZ77"},
        {20, "Zstandard"},
        {93, "Zstandard"},
        {94, "MP3"},
        {95, "XZ"},
        {96, "JPEG"},
        {97, "WavPack"},
        {98, "PPMd"},
    };
    const auto found = names.find(method);
    return found != names.end() ? std::string(found->second)
                                : "the unknown method " + std::to_string(method);
}

std::string encryption_method_name(std::uint16_t method) {
    switch (method) {
        case 0x0001:
            return "ZipCrypto";
        case 0x0101:
            return "AES-128";
        case 0x0102:
            return "AES-192";
        case 0x0103:
            return "AES-256";
        default:
            return "an encryption method this installer does not know";
    }
}

std::vector<MemberPlacement> place_members(const std::vector<ZipMember>& members,
                                           std::string_view top_folder) {
    std::vector<MemberPlacement> placements;
    placements.reserve(members.size());
    // The last file at each identity: a view of its placement's, which never moves (all are
    // reserved at once).
    std::unordered_map<std::string_view, std::size_t> last_file_at;
    for (const ZipMember& member : members) {
        placements.push_back({member_relative_components(member.name, top_folder), false, {}});
        MemberPlacement& placement = placements.back();
        placement.identity = file_identity(placement.components);
        if (!member.is_directory && !placement.components.empty()) {
            if (member.encryption != ZIP_NOT_ENCRYPTED) {
                refuse_method(member.name, "is encrypted with " +
                                               encryption_method_name(member.encryption) +
                                               "; entries must not be encrypted");
            }
            if (member.method != ZIP_METHOD_STORED && member.method != ZIP_METHOD_DEFLATED) {
                refuse_method(member.name, "is compressed with " +
                                               compression_method_name(member.method) +
                                               "; only stored and deflated entries can be read");
            }
            const auto [at, added] =
                last_file_at.try_emplace(placement.identity, placements.size() - 1);
            if (!added) {
                placements[at->second].superseded = true;
                at->second = placements.size() - 1;
            }
        }
    }

    // Windows cannot hold a file and a folder of one path: every folder that a member needs
    // (those its path runs through, and a folder entry itself) must not be a file. A folder's
    // identity is the start of the identity of whatever lies in it, up to a separator.
    std::unordered_set<std::string> folders;
    std::string_view noted;  // the folder that the member before needs: noted with its parents
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string_view identity = placements[i].identity;
        const std::size_t end = members[i].is_directory ? identity.size() : identity.rfind('/');
        if (identity.empty() || end == std::string_view::npos || identity.substr(0, end) == noted) {
            continue;
        }
        noted = identity.substr(0, end);
        for (std::size_t at = noted.find('/'); at != std::string_view::npos;
             at = noted.find('/', at + 1)) {
            folders.emplace(noted.substr(0, at));
        }
        folders.emplace(noted);
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!members[i].is_directory && !placements[i].components.empty() &&
            folders.contains(placements[i].identity)) {
            refuse(members[i].name, "is a file where other entries need a folder of that name");
        }
    }
    return placements;
}

std::string file_identity(const std::vector<std::string>& components) {
    std::string key;
    for (const std::string& component : components) {
        if (!key.empty()) {
            key += '/';
        }
        key += component;
    }
    return to_lower(key);
}

std::size_t utf16_length(std::string_view text) {
    std::size_t length = 0;
    for_each_code_point(text, [&length](char32_t c, std::string_view) {
        length += (c != invalid_code_point && c >= 0x10000) ? 2 : 1;
    });
    return length;
}

}  // namespace zv
