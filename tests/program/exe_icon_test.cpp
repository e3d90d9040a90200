// The Windows installer's file icon (cmake/exe_icon.cmake): every size Explorer asks for, made
// from the largest picture the packaging is given, the same bytes every time.
#include <gtest/gtest.h>

#include <sstream>

#include "support/sandbox.h"

namespace zv::test {
namespace {

const std::string ALL_SIZES =
    "256x256\n128x128\n96x96\n64x64\n48x48\n40x40\n32x32\n24x24\n20x20\n16x16\n";

RunResult make_icon(const std::string& output, const std::string& pictures) {
    return run_program(ZV_CMAKE, {"-DCONVERT=" + std::string(ZV_CONVERT), "-DOUTPUT=" + output,
                                  "-DPICTURES=" + pictures, "-P", ZV_EXE_ICON_SCRIPT});
}

// What ImageMagick reads from *file* with *format* ("%w" ...), one line per image.
std::string read_with(const std::string& file, const std::string& format) {
    const RunResult run = run_program(ZV_CONVERT, {file, "-format", format + "\\n", "info:"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return run.out;
}

TEST(ExeIcon, HoldsEverySizeFromTheLargestPictureAndIsTheSameEveryTime) {
    Sandbox sandbox;
    // The header's logo as the packaging gets it, and a larger picture, not square, of one colour.
    const std::string logo = std::string(ZV_RESOURCE_DIR) + "/zorvik_quor_workspace_logo_120.png";
    const std::string large = sandbox.path("large.png");
    ASSERT_EQ(run_program(ZV_CONVERT, {"-size", "512x300", "xc:#c02040", large}).exit_status, 0);

    for (const std::string& order : {logo + "|" + large, large + "|" + logo}) {
        SCOPED_TRACE(order);
        const std::string first = sandbox.path("first.ico");
        const std::string second = sandbox.path("second.ico");
        ASSERT_EQ(make_icon(first, order).exit_status, 0);
        ASSERT_EQ(make_icon(second, order).exit_status, 0);
        EXPECT_EQ(read_file(first), read_file(second));

        EXPECT_EQ(read_with(first, "%wx%h"), ALL_SIZES);
        // The larger picture, centred on a transparent square: its colour in the middle of every
        // image, nothing at the corners.
        std::istringstream middles(read_with(first, "%[hex:p{w/2,h/2}]"));
        std::istringstream corners(read_with(first, "%[fx:p{0,0}.a]"));
        for (std::string middle, corner;
             std::getline(middles, middle) && std::getline(corners, corner);) {
            EXPECT_EQ(middle, "C02040FF");
            EXPECT_EQ(corner, "0");
        }
    }

    // The logo alone still gives every size.
    const std::string small = sandbox.path("small.ico");
    ASSERT_EQ(make_icon(small, logo).exit_status, 0);
    EXPECT_EQ(read_with(small, "%wx%h"), ALL_SIZES);
    // A file that is no picture is refused.
    write_file(sandbox.path("not.png"), "not a picture");
    const RunResult refused = make_icon(sandbox.path("refused.ico"), sandbox.path("not.png"));
    EXPECT_NE(refused.exit_status, 0);
    EXPECT_FALSE(exists(sandbox.path("refused.ico")));
}

}  // namespace
}  // namespace zv::test
