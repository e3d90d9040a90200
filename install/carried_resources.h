// The installer's resources: the files of its window, beside the program or carried inside a
// packaged installer, and a packaged installer's carried data made its resources.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "extract/archive_location.h"

namespace zv {

// The files of the installer's window (the logo, the icon, the fonts), by name: those in a
// folder, or those that a packaged installer carries, read into memory, with the small archive
// they came from. Decided once when the installer starts and handed to the window.
class WindowResources {
  public:
    // The files in *folder*; nothing is read yet.
    static WindowResources in_folder(std::string folder);
    // The files *files*, by name, read from *archive*, which a packaged installer carries.
    static WindowResources carried(std::string archive, std::map<std::string, std::string> files);

    // Whether the files are the carried ones, in memory, rather than those in a folder.
    bool is_carried() const { return carried_; }
    // The folder of the files; empty for carried files.
    const std::string& folder() const { return folder_; }
    // The archive that the carried files came from; empty for files in a folder.
    const std::string& archive() const { return archive_; }

    // The contents of the file *name*: the carried file, or the file in the folder; nothing when
    // there is none. Failures to read an existing file propagate.
    std::optional<std::string> read(std::string_view name) const;

  private:
    WindowResources() = default;

    bool carried_ = false;
    std::string folder_;
    std::string archive_;
    std::map<std::string, std::string> files_;
};

// What a packaged installer carries, checked whole: where the payload archive lies in its file,
// and the files of its window.
struct CarriedResources {
    ArchiveLocation payload;
    WindowResources window;
};

// The data that the installer *executable* carries, as its resources: finds the package and
// checks all of it (a missing or damaged one throws InstallerError with
// DAMAGED_INSTALLER_MESSAGE) and reads the small archive of the window's files into memory
// (nothing is written anywhere). The payload archive lies inside the executable, where it is read
// in place.
CarriedResources use_carried_resources(const std::string& executable);

// The same without the window's files, for a run that opens no window: the package is checked
// whole all the same. Returns where the payload archive lies.
ArchiveLocation use_carried_payload(const std::string& executable);

}  // namespace zv
