#include "extract/extract.h"

#include <gtest/gtest.h>

#include "install/payload.h"
#include "scratch.h"
#include "support/zip_builder.h"
#include "system/error.h"
#include "system/files.h"

namespace zv {
namespace {

using wintest::ScratchFolder;

// Windows refuses to open a folder for writing with "access denied", as it refuses a file that a
// running program holds: a folder at a file's name is named as what stands in the way, not as a
// locked file that closing the suite would free.
TEST(Extract, AFolderAtAFilesNameIsNamedAsSuchNotAsALockedFile) {
    const ScratchFolder scratch;
    const std::string payload = scratch.path("payload.zip");
    test::write_zip(payload, {{"Zorvik Velnor/apps/", ""},
                              {"Zorvik Velnor/apps/Zorvik Quor.exe", "quor program"},
                              {"Zorvik Velnor/apps/readme.txt", "read me"}});
    const std::string target = scratch.path("target");
    const std::string in_the_way = target + "\\apps\\Zorvik Quor.exe";
    create_directories(in_the_way + "\\inner");
    try {
        extract_payload({payload}, target);
        FAIL() << "a folder at a file's name was written over";
    } catch (const InstallerError& failure) {
        const std::string message = failure.what();
        EXPECT_NE(message.find(in_the_way), std::string::npos) << message;
        EXPECT_NE(message.find("folder"), std::string::npos) << message;
        EXPECT_EQ(message.find(locked_file_message(in_the_way)), std::string::npos) << message;
    }
    EXPECT_TRUE(is_directory(in_the_way + "\\inner"));
}

}  // namespace
}  // namespace zv
