/*
 * Checks how the install folder and the server list are read from a settings file, and how a
 * failed read is reported. The fixture points VELMORA_REGISTRY at a file in a temporary folder, a
 * test writes values there, and the readers are then called without being told the path. Install
 * folder faults go to stderr during the read, while server faults are kept for
 * ServerSettingsFault. The server results arrive in globals that outlive a test, so the table test
 * clears names and addresses before each read.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/install_settings.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tests/support/support.h"

namespace {

class ServerSettingsTest : public ::testing::Test {
  protected:
    // Runs before each test, so the path that MissingVersionOrKeyFails puts in the variable does
    // not reach the next test of this fixture.
    void SetUp() override {
        path_ = testsupport::TempDir() + "/velmora.reg";
        ::setenv("VELMORA_REGISTRY", path_.c_str(), 1);
    }
    // A fatal assertion in here leaves only this helper: the test is marked failed but goes on
    // with whatever the file held.
    void Write(std::vector<plat::SettingValue> values) {
        ASSERT_TRUE(plat::SettingsWriteFile(path_, values));
    }
    std::string path_;
};

TEST_F(ServerSettingsTest, InstallPathOf49CharactersIsReadAnd50Refused) {
    Write({{"Path", std::string(49, 'p')}});
    char out[kPathBufferSize];
    // The fill leaves no zero byte in the buffer, so the comparison below passes only if
    // GetInstallPath ends the text itself.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(GetInstallPath(out), 1);
    EXPECT_EQ(std::string(out), std::string(49, 'p'));

    Write({{"Path", std::string(50, 'p')}});
    EXPECT_EQ(GetInstallPath(out), 0);
    // A failure gives the current folder, never the root of the filesystem.
    EXPECT_STREQ(out, ".");
    // The folder is put in front of the name as it is, so an empty folder would have made this
    // \edit.cfg, a file at the root once backslashes count as separators.
    EXPECT_EQ(InstallFile("\\edit.cfg"), ".\\edit.cfg");
    EXPECT_EQ(plat::ResolvePath(InstallFile("\\edit.cfg")), "edit.cfg");
}

// Every way the install folder cannot be read gives "." and says why on
// stderr, once while the reason stays the same.
TEST_F(ServerSettingsTest, UnreadableInstallFolderSaysWhyOnce) {
    struct Case {
        const char* name;
        std::vector<plat::SettingValue> values;  // empty: no settings file at all
        const char* said;
    } cases[] = {
        {"no file", {}, "is missing or has no [HKEY_CURRENT_USER\\SoftWare\\brenox\\velmora]"},
        {"no Path", {{"version", u32{1}}}, "has no Path value"},
        {"too long", {{"Path", std::string(50, 'q')}}, "has 50 bytes, more than the 49 allowed"},
        {"empty", {{"Path", std::string("")}}, "has an empty Path value"},
        {"the root", {{"Path", std::string("/")}}, "\"/\" in the Path value"},
        {"the root with a backslash", {{"Path", std::string("\\")}}, "names the filesystem root"},
        {"the root twice", {{"Path", std::string("//")}}, "names the filesystem root"},
        {"the root by a way round",
         {{"Path", std::string("/usr/./..")}},
         "names the filesystem root"},
        {"above the root", {{"Path", std::string("/../..")}}, "names the filesystem root"},
    };
    char out[kPathBufferSize];
    for (const Case& c : cases) {
        if (c.values.empty())
            std::remove(path_.c_str());
        else
            Write(c.values);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(GetInstallPath(out), 0) << c.name;
        EXPECT_STREQ(out, ".") << c.name;
        EXPECT_EQ(InstallFile("\\jotowan.dat"), ".\\jotowan.dat") << c.name;
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The five root cases follow one another and each still gets its own line, so another
        // spelling of the root counts as a new reason.
        EXPECT_NE(err.find(c.said), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find("looked for in the current folder"), std::string::npos) << err;
        // Two reads, one line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    }
    // Folders below the root are install folders.
    for (const char* good : {"/usr", "/a/../b", "\\games", "sample"}) {
        Write({{"Path", std::string(good)}});
        EXPECT_EQ(GetInstallPath(out), 1) << good;
        // The root check follows the .. steps, so /a/../b passes as /b, yet the caller gets the
        // text as it was stored.
        EXPECT_STREQ(out, good);
    }
    // A good read in between: the same fault is said again.
    Write({{"Path", std::string("/good")}});
    EXPECT_EQ(GetInstallPath(out), 1);
    Write({{"Path", std::string(50, 'q')}});
    ::testing::internal::CaptureStderr();
    GetInstallPath(out);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("50 bytes"), std::string::npos);
}

TEST_F(ServerSettingsTest, MissingValuesAreNamed) {
    // The third case has a separator, but its address 1.2 is three characters long, below the five
    // that ServerEntries needs, so it is reported like a missing server1.
    struct Case {
        std::vector<plat::SettingValue> values;
        const char* said;
    } cases[] = {
        {{{"server1", std::string("x;1.1.1.1")}}, "has no version value"},
        {{{"version", u32{1}}}, "has no usable server1 value"},
        {{{"version", u32{1}}, {"server1", std::string("x;1.2")}}, "has no usable server1 value"},
    };
    for (const Case& c : cases) {
        Write(c.values);
        // Said by the program's end, not here: the run ends with one line.
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ReadServerSettings(), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const std::string why = ServerSettingsFault();
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
        EXPECT_NE(why.find(path_), std::string::npos) << why;  // the file is named
    }
    // A good read forgets the fault.
    Write({{"version", u32{1}}, {"server1", std::string("x;1.1.1.1")}});
    EXPECT_EQ(ReadServerSettings(), 1);
    EXPECT_EQ(ServerSettingsFault(), "");
}

// Messages name the file as Linux sees it: an absolute path, '/' separators,
// UTF-8 names.
TEST(LinuxPath, AbsoluteWithSlashesAndUtf8) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The u8 literal is UTF-8 whatever character set plain literals are built with, and the cast
    // is needed because C++20 gives it the type char8_t.
    EXPECT_EQ(LinuxPath(".\\Map\\벨모라.lmf"),
              std::string(cwd) + reinterpret_cast<const char*>(u8"/Map/벨모라.lmf"));
    EXPECT_EQ(LinuxPath("/opt/v\\audio\\hand.WAV"), "/opt/v/audio/hand.WAV");
}

TEST_F(ServerSettingsTest, ServerEntries) {
    // An entry is a name, a semicolon and an address. A usable server1 makes the result 1, and a
    // bad later entry only lowers the count: x, y and "bad" give result 1 and count 2.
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
        // Refused entries are expected to show empty strings; without the clearing, text from the
        // case before could still stand here.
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
