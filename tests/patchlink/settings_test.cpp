// Update.ini: written with its defaults when missing, a section missing a
// key rewritten with every key, the rest of the file kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "patchlink/PatchLink.h"
#include "patchlink/settings.h"
#include "tests/support/support.h"

namespace {

// Each test runs with a temporary folder as its working directory, since the code under test is
// given the bare name Update.ini and a relative name resolves there. Read goes through dir_
// instead, so it sees the file by its full path.
class InFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char buf[PATH_MAX];
        ASSERT_TRUE(getcwd(buf, sizeof buf));
        // The old directory is kept before the change so that TearDown can return to it; the
        // working directory belongs to the whole process, and later tests would otherwise start in
        // this folder.
        old_ = buf;
        dir_ = testsupport::TempDir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_.c_str()), 0); }
    std::string Read(const char* name) {
        std::vector<u8> b = testsupport::ReadBytes(dir_ + "/" + name);
        return std::string(b.begin(), b.end());
    }
    std::string old_, dir_;
};

// Compared byte for byte: one tab between key and value, the keys in this order, and a blank line
// closing the section. A changed default or layout has to be changed here as well.
const char kDefaults[] =
    "Update.ini\n==========================\n\n:PATCHLINK\naddress\t127.0.0.1\nport\t15101\n"
    "connect_timeout\t5000\nreply_timeout\t10000\nsecurity_type\t1\n\n";

TEST_F(InFolder, MissingFileIsWrittenWithItsDefaults) {
    CPatchLink link;
    _PATCHLINK_CREATE_INFO info{0, "velmora", "Update.ini", 0, 0};
    ASSERT_EQ(link.Create(&info), 1);
    EXPECT_EQ(Read("Update.ini"), kDefaults);
    // A second start finds every key and leaves the file as it is.
    testsupport::WriteBytes(dir_ + "/Update.ini", std::string(kDefaults) + "# mine\n");
    ASSERT_EQ(link.Create(&info), 1);
    EXPECT_EQ(Read("Update.ini"), std::string(kDefaults) + "# mine\n");
}

// The section holds two of the five keys, in reverse order and with a note. The rewrite puts the
// keys in their fixed order, adds the three defaults and drops the note, while the text before and
// after stays byte for byte. The port 1 under :OTHER must not win over 2345.
TEST_F(InFolder, SectionMissingAKeyIsRewrittenAndTheRestKept) {
    const std::string before = "Update.ini\n===\n\n:OTHER\nport\t1\n\n";
    const std::string after = ":LATER\nx\ty\n";
    testsupport::WriteBytes(dir_ + "/Update.ini",
                            before + ":PATCHLINK\nport\t2345\naddress\t10.0.0.7\n# note\n" + after);
    patchlink::Settings s;
    ASSERT_TRUE(patchlink::LoadSettings("Update.ini", &s));
    EXPECT_EQ(std::string(s.address), "10.0.0.7");
    EXPECT_EQ(s.port, 2345);
    EXPECT_EQ(s.replyTimeout, 10000u);
    EXPECT_EQ(Read("Update.ini"), before +
                                      ":PATCHLINK\naddress\t10.0.0.7\nport\t2345\nconnect_timeout\t"
                                      "5000\nreply_timeout\t10000\nsecurity_type\t1\n\n" +
                                      after);
}

TEST(Settings, InvalidValuesGiveTheirDefaults) {
    struct Case {
        const char* line;
        bool (*check)(const patchlink::Settings&);
    };
    // 70000 does not fit a 16-bit port and 5000000000 does not fit 32 bits, so both give the
    // default instead of a wrapped number. An address has to be four numbers: a host name or a
    // fifth part is refused. The last case shows that a valid value is taken.
    const Case cases[] = {
        {"port\t0", [](const patchlink::Settings& s) { return s.port == 15101; }},
        {"port\t70000", [](const patchlink::Settings& s) { return s.port == 15101; }},
        {"port\t-1", [](const patchlink::Settings& s) { return s.port == 15101; }},
        {"port\tabc", [](const patchlink::Settings& s) { return s.port == 15101; }},
        {"address\tupdate.example",
         [](const patchlink::Settings& s) { return std::string(s.address) == "127.0.0.1"; }},
        {"address\t1.2.3.4.5",
         [](const patchlink::Settings& s) { return std::string(s.address) == "127.0.0.1"; }},
        {"reply_timeout\t5000000000",
         [](const patchlink::Settings& s) { return s.replyTimeout == 10000u; }},
        {"reply_timeout\t25", [](const patchlink::Settings& s) { return s.replyTimeout == 25u; }},
    };
    for (const Case& c : cases) {
        patchlink::Settings s;
        // False even for the valid reply_timeout of 25, because the text has one key of the five;
        // s is filled in all the same, so the result tells about the file and not about s.
        EXPECT_FALSE(patchlink::ReadSettingsText(std::string(":PATCHLINK\n") + c.line + "\n", &s));
        EXPECT_TRUE(c.check(s)) << c.line;
    }
    // Keys of another section are not taken.
    patchlink::Settings s;
    patchlink::ReadSettingsText(":PATCHLINK\n:CLIENT\nport\t99\n", &s);
    EXPECT_EQ(s.port, 15101);
}

TEST_F(InFolder, CreateFailsWithoutAUsableFile) {
    CPatchLink link;
    _PATCHLINK_CREATE_INFO info{0, "velmora", nullptr, 0, 0};
    EXPECT_EQ(link.Create(nullptr), 0);
    EXPECT_EQ(link.Create(&info), 0);
    info.iniName = "";
    EXPECT_EQ(link.Create(&info), 0);
    // This name is exactly 32 characters long, the length at which Create refuses it.
    info.iniName = "a-name-of-thirty-two-characters!";
    EXPECT_EQ(link.Create(&info), 0);
    // A folder where the file should be: neither read nor written.
    ASSERT_EQ(mkdir((dir_ + "/Update.ini").c_str(), 0755), 0);
    info.iniName = "Update.ini";
    EXPECT_EQ(link.Create(&info), 0);
    EXPECT_EQ(link.ConnectServer(), 0);
}

}  // namespace
