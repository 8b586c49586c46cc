/*
 * Checks how named settings are read from a registry-style text file. The fixture points
 * VELMORA_REGISTRY at a path in a temporary directory, and a test then fills the file through
 * SettingsWriteFile, writes raw text, or leaves it absent. Reads go by value name and come back
 * empty for a missing file, a wrong type or bad syntax.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/settings.h"
#include "tests/support/support.h"

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This only names the file; MissingFileReadsAsAbsent depends on nothing being written
        // here.
        path_ = testsupport::TempDir() + "/velmora.reg";
        ::setenv("VELMORA_REGISTRY", path_.c_str(), 1);
    }
    void Write(const std::string& text) { testsupport::WriteBytes(path_, text); }
    std::string path_;
};

TEST_F(SettingsTest, WrittenValuesReadBack) {
    ASSERT_TRUE(plat::SettingsWriteFile(
        path_, {{"Path", std::string("/opt/vel\\mo\"ra")},
                {"version", u32{2001121400}},
                {"server1", std::string(reinterpret_cast<const char*>(u8"테스트;127.0.0.1"))}}));
    EXPECT_TRUE(plat::SettingsKeyExists());
    EXPECT_EQ(plat::SettingsReadString("Path"), "/opt/vel\\mo\"ra");
    EXPECT_EQ(plat::SettingsReadDword("version"), 2001121400u);
    // Strings reach the game as CP949.
    EXPECT_EQ(plat::SettingsReadString("server1"), "테스트;127.0.0.1");
    // Value names match case-insensitively; types do not mix.
    EXPECT_EQ(plat::SettingsReadString("path"), "/opt/vel\\mo\"ra");
    EXPECT_FALSE(plat::SettingsReadDword("Path"));
    EXPECT_FALSE(plat::SettingsReadString("version"));
    EXPECT_FALSE(plat::SettingsReadString("server2"));
}

TEST_F(SettingsTest, MissingFileReadsAsAbsent) {
    EXPECT_FALSE(plat::SettingsKeyExists());
    EXPECT_FALSE(plat::SettingsReadString("Path"));
    EXPECT_FALSE(plat::SettingsReadDword("version"));
}

TEST_F(SettingsTest, MalformedValuesReadAsAbsent) {
    // A bad line may cost only its own value: "e" follows four of them and must still read as
    // 0x2a, 42.
    Write(
        "[HKEY_CURRENT_USER\\SoftWare\\brenox\\velmora]\n"
        "\"a\"=\"unterminated\n"
        "\"b\"=dword:12345678901\n"
        "\"c\"=dword:zz\n"
        "\"d\"=\"ok\" trailing\n"
        "\"e\"=dword:0000002a\n"
        "garbage line\n"
        "\"f\"\n");
    for (const char* name : {"a", "d", "f"}) EXPECT_FALSE(plat::SettingsReadString(name)) << name;
    for (const char* name : {"b", "c"}) EXPECT_FALSE(plat::SettingsReadDword(name)) << name;
    EXPECT_EQ(plat::SettingsReadDword("e"), 42u);
}

TEST_F(SettingsTest, ValuesOutsideTheKeyAreIgnored) {
    // The wanted key comes second and in different letter case, so taking the first "Path" or
    // matching case exactly would fail.
    Write(
        "[HKEY_CURRENT_USER\\SoftWare\\other]\n"
        "\"Path\"=\"/wrong\"\n"
        "[HKEY_CURRENT_USER\\software\\BRENOX\\velmora]\n"
        "\"Path\"=\"/right\"\n");
    EXPECT_EQ(plat::SettingsReadString("Path"), "/right");
}

}  // namespace
