/*
 * Checks the generated sample install through the settings store and its edit.cfg, and that a
 * copy's settings name the copy.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/settings.h"
#include "tests/support/support.h"

TEST(Datakit, WritesSettingsStoreAndEditCfg) {
    const std::string& kit = testsupport::DatakitFolder();
    testsupport::UseSettingsOf(kit);
    EXPECT_EQ(plat::SettingsReadString("Path"), kit);
    EXPECT_EQ(plat::SettingsReadDword("version"), 2001121400u);
    EXPECT_EQ(plat::SettingsReadString("server1"), "테스트;127.0.0.1");
    EXPECT_EQ(testsupport::ReadBytes(kit + "/edit.cfg"), (std::vector<u8>{16, 100, 100}));
}

TEST(Datakit, CopyNamesItself) {
    std::string copy = testsupport::CopyDatakit();
    // The store is chosen for the whole process, so each test selects its own folder before
    // reading.
    testsupport::UseSettingsOf(copy);
    EXPECT_EQ(plat::SettingsReadString("Path"), copy);
}
