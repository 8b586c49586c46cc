#include <gtest/gtest.h>

#include <cstring>

#include "core/install_settings.h"
#include "platform/settings.h"
#include "tests/support/support.h"

namespace {

class ServerSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = testsupport::TempDir() + "/velmora.reg";
        ::setenv("VELMORA_REGISTRY", path_.c_str(), 1);
    }
    void Write(std::vector<plat::SettingValue> values) {
        ASSERT_TRUE(plat::SettingsWriteFile(path_, values));
    }
    std::string path_;
};

TEST_F(ServerSettingsTest, InstallPathOf49CharactersIsReadAnd50Refused) {
    Write({{"Path", std::string(49, 'p')}});
    char out[kPathBufferSize];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(GetInstallPath(out), 1);
    EXPECT_EQ(std::string(out), std::string(49, 'p'));

    Write({{"Path", std::string(50, 'p')}});
    EXPECT_EQ(GetInstallPath(out), 0);
    EXPECT_EQ(out[0], '\0');  // a failure leaves an empty folder
    EXPECT_EQ(app::InstallFile("\\edit.cfg"), "\\edit.cfg");
}

TEST_F(ServerSettingsTest, ServerEntries) {
    struct Case {
        const char* s1;
        const char* s2;
        const char* s3;
        int result;
        int count;
        const char* name0;
        const char* addr0;
    } cases[] = {
        {"test;10.0.0.1", nullptr, nullptr, 1, 1, "test", "10.0.0.1"},
        {"a;1.2.3", nullptr, nullptr, 1, 1, "a", "1.2.3"},    // 5 address characters
        {"a;1.23", nullptr, nullptr, 0, 0, "", ""},           // 4 are refused
        {";1.2.3.4", nullptr, nullptr, 1, 1, "", "1.2.3.4"},  // empty name
        {"x;1.1.1.1", "y;2.2.2.2", "bad", 1, 2, "x", "1.1.1.1"},
        {"x;1.1.1.1", "y;2.2.2.2", "z;3.3.3.3", 1, 3, "x", "1.1.1.1"},
        {"noseparator", nullptr, nullptr, 0, 0, "", ""},
        {"x;1234567890123456", nullptr, nullptr, 0, 0, "", ""},  // too long for its field
    };
    for (const Case& c : cases) {
        std::vector<plat::SettingValue> v = {{"version", u32{2001121400}}, {"server1", c.s1}};
        if (c.s2) v.push_back({"server2", std::string(c.s2)});
        if (c.s3) v.push_back({"server3", std::string(c.s3)});
        Write(v);
        std::memset(g_serverNames, 0, sizeof g_serverNames);
        std::memset(g_serverAddresses, 0, sizeof g_serverAddresses);
        EXPECT_EQ(ReadServerSettings(), c.result) << c.s1;
        EXPECT_EQ(g_serverCount, c.count) << c.s1;
        EXPECT_STREQ(g_serverNames[0], c.name0) << c.s1;
        EXPECT_STREQ(g_serverAddresses[0], c.addr0) << c.s1;
        if (c.count) EXPECT_EQ(g_clientVersion, 2001121400u);
    }
}

TEST_F(ServerSettingsTest, MissingVersionOrKeyFails) {
    Write({{"server1", std::string("x;1.1.1.1")}});
    EXPECT_EQ(ReadServerSettings(), 0);
    ::setenv("VELMORA_REGISTRY", "/nonexistent/velmora.reg", 1);
    EXPECT_EQ(ReadServerSettings(), 0);
    EXPECT_EQ(g_serverCount, 0);
}

}  // namespace
