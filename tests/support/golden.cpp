/*
 * Leaves the drawn picture in the output folder, then either stores it as the new golden picture
 * or compares it with the stored one.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/support.h"

namespace testsupport {

void ExpectGoldenPicture(const plat::Rgb8Image& drawn, const std::string& folder,
                         const std::string& name) {
    const std::string stored =
        std::string(VELMORA_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name + ".png";
    const std::string out = OutputPath(folder + "_" + name + ".png");
    // Written before any check, so the picture is there to look at when a check fails.
    plat::WritePng(out, drawn);
    // Being set is enough, whatever the value; nothing is compared then.
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
        ASSERT_TRUE(plat::WritePng(stored, drawn)) << stored;
        return;
    }
    plat::Rgb8Image want;
    ASSERT_TRUE(plat::ReadPng(stored, &want)) << stored;
    // The loop below indexes both pictures by the stored one's length, so the sizes must agree
    // first.
    ASSERT_EQ(want.width, drawn.width) << name;
    ASSERT_EQ(want.height, drawn.height) << name;
    size_t differ = 0;
    for (size_t i = 0; i + 2 < want.rgb.size(); i += 3)
        differ += std::memcmp(&want.rgb[i], &drawn.rgb[i], 3) != 0;
    EXPECT_EQ(differ, 0u) << name << ": see tools/golden/png_diff.py " << stored << " " << out;
}

}  // namespace testsupport
