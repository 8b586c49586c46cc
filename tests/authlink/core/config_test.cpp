// The INI reader's matching and number rules, and rewriting a section.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "authlink/_HEADER/app.h"
#include "authlink/_HEADER/config.h"
#include "tests/support/support.h"

namespace {

using authlink::CConfigFile;
using authlink::FindKeyEnd;
using authlink::ParseNumber;

// The result is the index just past the match, or -1. The text may start anywhere in the line, so
// "port" is found inside "airport" and ends at 7. After a mismatch the matching starts over with
// the next character, and the one that failed is not tried again as a beginning. In "ppport" the
// second 'p' is used up that way, and the third starts the match that ends at 6.
TEST(IniMatching, FindKeyEnd) {
    struct Case {
        const char* line;
        const char* text;
        int end;
    } cases[] = {
        {":CLIENT", ":CLIENT", 7},
        {"xx :CLIENT yy", ":CLIENT", 10},
        {"::CLIENT", ":CLIENT", -1},  // the second colon is passed over
        {":client", ":CLIENT", -1},   // case-sensitive
        {"airport 80", "port", 7},
        {"poport 1", "port", -1},  // "po" matched, then 'p' is not compared with 'p' again
        {"ppport 1", "port", 6},
        {"port", "port", 4},
        {"por", "port", -1},
        {"", "port", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindKeyEnd(c.line, c.text), c.end) << c.line;
}

// Leading blanks are skipped, one sign is accepted and the digits end at the first other
// character; no digits give 0. The value wraps at 32 bits: 4294967297 becomes 1 and "-1" becomes
// 0xFFFFFFFF. In "- 5" the blank right after the sign ends the number.
TEST(IniNumbers, OneDefinedRule) {
    struct Case {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"\t80", 80},      {"  -1", 0xFFFFFFFFu}, {"abc", 0},
        {"", 0},           {"+12x", 12},          {"70000", 70000},
        {"4294967296", 0}, {"4294967297", 1},     {"99999999999", 1215752191u},
        {"- 5", 0},        {"\t 10000\n", 10000},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

// The variables a CConfigFile fills and writes back. It keeps their addresses, so this object must
// stay in place while the config is in use.
struct ClientKeys {
    char address[128] = {};
    std::uint16_t port = 0;
    std::uint32_t sendTimeout = 0, recvTimeout = 0;
    // The section is set before its keys are added. The order of the keys here is also their order
    // in a written file.
    void Register(CConfigFile* f) {
        f->SetSection(":CLIENT");
        f->AddString("address", address, sizeof(address), "127.0.0.1");
        f->AddUShort("port", &port, 1000);
        f->AddUInt("send_timeout", &sendTimeout, 10000);
        f->AddUInt("recv_timeout", &recvTimeout, 10000);
    }
};

// The result is 1 when all four keys are found and 0 otherwise, yet values that were found are
// still stored. A missing key gets its default. A key that is present without a usable value does
// not: "port abc" gives 0 rather than 1000, and an empty address gives "". Ports are cut to 16
// bits, so 70000 becomes 70000 - 65536 = 4464.
TEST(IniRead, MatchingCases) {
    struct Case {
        const char* name;
        const char* text;
        int result;
        const char* address;
        std::uint16_t port;
        std::uint32_t sendTimeout, recvTimeout;
    } cases[] = {
        {"all keys", ":CLIENT\naddress 10.0.0.1\nport 7\nsend_timeout 5\nrecv_timeout 6\n", 1,
         "10.0.0.1", 7, 5, 6},
        {"port abc", ":CLIENT\nport abc\n", 0, "127.0.0.1", 0, 10000, 10000},
        {"port 70000 cut to 16 bits", ":CLIENT\nport 70000\n", 0, "127.0.0.1", 4464, 10000, 10000},
        {"port -1", ":CLIENT\nport -1\n", 0, "127.0.0.1", 65535, 10000, 10000},
        {"one value per line", ":CLIENT\nsend_timeout 5 recv_timeout 6\n", 0, "127.0.0.1", 1000, 5,
         10000},
        {"airport", ":CLIENT\nairport 80\n", 0, "127.0.0.1", 80, 10000, 10000},
        {"airport after port", ":CLIENT\nport 5\nairport 80\n", 0, "127.0.0.1", 5, 10000, 10000},
        {"last line without end", ":CLIENT\naddress\t  1.2.3.4", 0, "1.2.3.4", 1000, 10000, 10000},
        {"token ends at blank", ":CLIENT\naddress 1.2.3.4 rest\r\n", 0, "1.2.3.4", 1000, 10000,
         10000},
        {"empty token", ":CLIENT\naddress\n", 0, "", 1000, 10000, 10000},
        {"section with other text", "x\n[:CLIENT] here\nport 9\n", 0, "127.0.0.1", 9, 10000, 10000},
        {"colon line ends the section", ":CLIENT\nport 9\n:OTHER :CLIENT\nsend_timeout 1\n", 0,
         "127.0.0.1", 9, 10000, 10000},
        {"double colon is not the section", "::CLIENT\nport 9\n", 0, "127.0.0.1", 1000, 10000,
         10000},
        {"first match wins", ":CLIENT\nport 1\nport 2\n", 0, "127.0.0.1", 1, 10000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New objects for each case, so that no value carries over from the one before.
        ClientKeys k;
        CConfigFile f("Login.ini");
        k.Register(&f);
        EXPECT_EQ(f.ReadText(c.text), c.result);
        EXPECT_STREQ(k.address, c.address);
        EXPECT_EQ(k.port, c.port);
        EXPECT_EQ(k.sendTimeout, c.sendTimeout);
        EXPECT_EQ(k.recvTimeout, c.recvTimeout);
    }
}

TEST(IniRead, LongTokenIsCutToItsBuffer) {
    ClientKeys k;
    CConfigFile f("Login.ini");
    k.Register(&f);
    f.ReadText(":CLIENT\naddress " + std::string(200, 'a') + "\n");
    // The buffer has 128 bytes and the last is kept for the terminating 0.
    EXPECT_EQ(std::string(k.address), std::string(127, 'a'));
}

TEST(IniRead, LinesLongerThan254CharactersAreSplit) {
    // The rest of a long line is read as a line of its own.
    ClientKeys k;
    CConfigFile f("Login.ini");
    k.Register(&f);
    f.ReadText(":CLIENT\n" + std::string(254, 'x') + "port 33\n");
    EXPECT_EQ(k.port, 33);
    // The first piece takes 254 characters and the second the other 46. The line end is at index
    // 300, so "z" starts at 301.
    std::vector<std::size_t> starts = authlink::SplitLines(std::string(300, 'y') + "\nz");
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 254, 301}));
}

// Runs in a temporary folder, because the config files are opened by relative name.
class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char buf[PATH_MAX];
        // The old folder is noted before the change, as TearDown has to return to it. The working
        // directory belongs to the whole process, so later tests would otherwise run in the
        // temporary one.
        ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
        m_old = buf;
        m_dir = testsupport::TempDir();
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(m_old.c_str()), 0); }
    std::string Read(const char* name) {
        auto b = testsupport::ReadBytes(m_dir + "/" + name);
        return std::string(b.begin(), b.end());
    }
    void Write(const char* name, const std::string& text) {
        testsupport::WriteBytes(m_dir + "/" + name, text);
    }
    std::string m_old, m_dir;
};

// The section reaches from its heading line to the next line that starts with a colon. All of that
// is replaced, including the indent, the word after the heading and the line that is no key. The
// text before and after is copied unchanged, odd bytes included.
TEST_F(IniFileTest, RewritingAMiddleSectionKeepsTheTailByteForByte) {
    const std::string head = "Login.ini\n==========================\n\n; note\n";
    const std::string tail = ":AUTHLINK\nreturn_timeout\t700\n\n; trailing \x01\xFF bytes\n";
    Write("Login.ini", head + "  :CLIENT old\nport 1\nsomething long that goes away " +
                           std::string(100, 'z') + "\n" + tail);
    ClientKeys k;
    CConfigFile f("Login.ini");
    k.Register(&f);
    // Only the port is in the file, hence 0. The other three variables now hold their defaults,
    // which is why the rewritten section lists them.
    EXPECT_EQ(f.Read(), 0);
    k.port = 2;
    EXPECT_EQ(f.Write(), 1);
    EXPECT_EQ(Read("Login.ini"), head +
                                     ":CLIENT\naddress\t127.0.0.1\nport\t2\nsend_timeout\t10000\n"
                                     "recv_timeout\t10000\n\n" +
                                     tail);
}

TEST_F(IniFileTest, MissingSectionIsAppendedAndU32IsWrittenSigned) {
    Write("a.ini", "x\n");
    std::uint32_t v = 0;
    CConfigFile f("a.ini");
    f.SetSection(":AUTHLINK");
    f.AddUInt("return_timeout", &v, 10000);
    EXPECT_EQ(f.Read(), 0);
    // Set after the read, which has just stored the default 10000 in v.
    v = 0xFFFFFFFFu;
    EXPECT_EQ(f.Write(), 1);
    EXPECT_EQ(Read("a.ini"), "x\n:AUTHLINK\nreturn_timeout\t-1\n\n");
    // Read back through the one number rule.
    v = 0;
    // The file now holds "-1", which the number rule turns back into 0xFFFFFFFF. The key is found
    // this time, so the result is 1.
    EXPECT_EQ(f.Read(), 1);
    EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST_F(IniFileTest, LongNamesAreRefusedWithABox) {
    // Static, so that the hook can reach it without a capture; cleared because it outlives one run
    // of the test.
    static std::vector<std::string> boxes;
    boxes.clear();
    AuthLinkHostHooks hooks{nullptr, nullptr,
                            [](const char*, const char* text) { boxes.push_back(text); }};
    // The message hook has to be installed before the keys are added, since the refusals are
    // reported at that moment.
    ASSERT_EQ(authlink::g_app.Init("velmora", "Login.ini", hooks), 1);
    // One character over the limit of 31.
    std::string key(32, 'k'), text(32, 't');
    std::uint32_t v = 5;
    char buf[40];
    CConfigFile f("ok.ini");
    f.SetSection(":S");
    f.AddUInt(key.c_str(), &v, 1);
    // The default text is refused for its own length; the 40-byte buffer would have had room for
    // it.
    f.AddString("name", buf, sizeof(buf), text.c_str());
    f.AddUInt(std::string(31, 'k').c_str(), &v, 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "key(" + key + ") 문자열이 31자를 넘으면 안됩니다.");
    EXPECT_EQ(boxes[1], "defaultText(" + text + ") 문자열이 31자를 넘으면 안됩니다.");
    // Only the 31-character key was registered.
    EXPECT_EQ(f.Write(), 1);
    EXPECT_EQ(Read("ok.ini"),
              "ok.ini\n==========================\n\n:S\n" + std::string(31, 'k') + "\t5\n\n");
}

}  // namespace
