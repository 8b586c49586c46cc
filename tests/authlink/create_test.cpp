// Create with Login.ini: the file written with its defaults, the log, the
// length checks and the close notification by function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "authlink/AuthLink.h"
#include "tests/authlink/peers.h"
#include "tests/support/support.h"

namespace {

using authtest::Host;

// Runs CAuthLink::Create against real files in a work folder, then in some tests connects to a
// login server process and signs in. Create takes its settings from the ini file named in the
// info, or, in the tests that use ExInfo, is given the server's port directly. Hooks record
// message boxes, log notifies and close events in Host(), which the fixture resets before each
// test. The order is Create, ConnectServer, Login; a server must be running first, because its
// port goes into the settings.
_AUTHLINK_CREATE_INFO Info(const char* caption = "velmora", const char* ini = "Login.ini") {
    // Static, so the address stored in closeNotify stays valid after Info returns.
    static int closeEvent;
    _AUTHLINK_CREATE_INFO info{};
    info.hostWindow = 42;
    // Stored as a plain pointer: the caller's string has to live until Create has run, which is
    // why the tests keep their long captions and paths in named strings.
    info.caption = caption;
    info.iniPath = ini;
    // Mode 1 goes with an event in closeNotify; the tests that set mode 0 put a function pointer
    // there.
    info.notifyMode = 1;
    info.closeNotify = &closeEvent;
    info.hooks = authtest::RecordingHooks();
    return info;
}

// The log's lines after its header (caption line, empty line, date, rule, empty line).
std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < log.size()) {
        std::size_t nl = log.find('\n', pos);
        // A last line without a newline still counts, and pos then passes the end and stops the
        // loop.
        if (nl == std::string::npos) nl = log.size();
        lines.push_back(log.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines.size() > 5 ? std::vector<std::string>(lines.begin() + 5, lines.end())
                            : std::vector<std::string>{};
}

// Compared byte for byte with the file Create writes, so tabs, blank lines and key order matter.
// It also serves as a complete file that needs no defaults.
const char kDefaultIni[] =
    "Login.ini\n"
    "==========================\n"
    "\n"
    ":CLIENT\n"
    "address\t127.0.0.1\n"
    "port\t1000\n"
    "send_timeout\t10000\n"
    "recv_timeout\t10000\n"
    "send_packet_size\t0\n"
    "recv_packet_size\t65000\n"
    "max_send_data_size\t4096\n"
    "max_recv_data_size\t4096\n"
    "security_type\t1\n"
    "\n"
    ":AUTHLINK\n"
    "return_timeout\t10000\n"
    "\n";

class CreateTest : public ::testing::Test {
  protected:
    void SetUp() override { authtest::ResetHost(); }
    authtest::WorkFolder folder;
};

// The twelve lines are one for the unreadable file, nine for the :CLIENT keys, one for the absent
// :AUTHLINK section and one for its single key.
TEST_F(CreateTest, MissingLoginIniIsWrittenWithDefaultsAndTwelveLogLines) {
    CAuthLink link;
    auto info = Info();
    ASSERT_EQ(link.Create(&info), 1);
    EXPECT_EQ(folder.ReadFile("Login.ini"), kDefaultIni);

    std::string log = folder.ReadFile("authLink.log");
    EXPECT_EQ(log.rfind("velmora info.\n\n", 0), 0u);
    EXPECT_NE(log.find("\n====================================\n\n"), std::string::npos);
    std::vector<std::string> expected = {
        "   0: Login.ini 파일을 읽을수 없습니다.",
        "   1: key(address)를 Login.ini파일에서 읽을수 없어서 127.0.0.1값으로 default 처리합니다.",
        "   2: key(port)를 Login.ini파일에서 읽을수 없어서 1000값으로 default 처리합니다.",
        "   3: key(send_timeout)를 Login.ini파일에서 읽을수 없어서 10000값으로 default 처리합니다.",
        "   4: key(recv_timeout)를 Login.ini파일에서 읽을수 없어서 10000값으로 default 처리합니다.",
        "   5: key(send_packet_size)를 Login.ini파일에서 읽을수 없어서 0값으로 default 처리합니다.",
        "   6: key(recv_packet_size)를 Login.ini파일에서 읽을수 없어서 65000값으로 default "
        "처리합니다.",
        "   7: key(max_send_data_size)를 Login.ini파일에서 읽을수 없어서 4096값으로 default "
        "처리합니다.",
        "   8: key(max_recv_data_size)를 Login.ini파일에서 읽을수 없어서 4096값으로 default "
        "처리합니다.",
        "   9: key(security_type)를 Login.ini파일에서 읽을수 없어서 1값으로 default 처리합니다.",
        "  10: class key(:AUTHLINK)를 찾을수 없습니다.",
        "  11: key(return_timeout)를 Login.ini파일에서 읽을수 없어서 10000값으로 default "
        "처리합니다.",
    };
    EXPECT_EQ(LogLines(log), expected);
    // The texts are the system's own Wansung bytes.
    EXPECT_NE(log.find("\xC0\xD0\xC0\xBB\xBC\xF6"), std::string::npos);
    // One notify message per line, to the host window as given.
    EXPECT_EQ(Host().posts, 12);
    EXPECT_EQ(Host().lastWindow, 42);
}

TEST_F(CreateTest, CompleteFileIsReadWithoutRewriteAndANewLogStartsAtZero) {
    {
        // Leaves twelve lines in the log, so the check below shows that a second Create starts the
        // log anew.
        CAuthLink first;
        auto info = Info();
        ASSERT_EQ(first.Create(&info), 1);
    }
    // A rewrite from the defaults would lose this extra line, so finding it again proves the file
    // was left alone.
    std::string ini = std::string(kDefaultIni) + "; tail kept\n";
    folder.WriteFile("Login.ini", ini);
    // Clears the notifies of the first Create; the count of 0 at the end then belongs to the
    // second.
    authtest::ResetHost();
    CAuthLink link;
    auto info = Info();
    ASSERT_EQ(link.Create(&info), 1);
    EXPECT_EQ(folder.ReadFile("Login.ini"), ini);
    EXPECT_TRUE(LogLines(folder.ReadFile("authLink.log")).empty() ||
                LogLines(folder.ReadFile("authLink.log")) == std::vector<std::string>{""});
    EXPECT_EQ(Host().posts, 0);
}

TEST_F(CreateTest, SettingsFromTheFileAreUsed) {
    authtest::LoginServer server({}, authtest::WriteAccounts(folder));
    // Spaces instead of tabs and no title lines: the reader accepts both, and the file still
    // counts as complete, since it is unchanged afterwards.
    std::string ini = std::string(":CLIENT\naddress 127.0.0.1\nport ") +
                      std::to_string(server.Port()) +
                      "\nsend_timeout 500\nrecv_timeout 500\nsend_packet_size 0\n"
                      "recv_packet_size 65000\nmax_send_data_size 4096\nmax_recv_data_size 4096\n"
                      "security_type 0\n:AUTHLINK\nreturn_timeout 700\n";
    folder.WriteFile("Login.ini", ini);
    CAuthLink link;
    auto info = Info();
    ASSERT_EQ(link.Create(&info), 1);
    // 700 differs from the default of 10000, so it can only have come from the file.
    EXPECT_EQ(link.m_returnTimeout, 700u);
    EXPECT_EQ(folder.ReadFile("Login.ini"), ini);
    ASSERT_EQ(link.ConnectServer(), 1);
    _DB_LOGIN_INFO r = authtest::LoginRecord("alice", "secret");
    EXPECT_EQ(link.Login(&r), 1001);
}

TEST_F(CreateTest, CaptionOf63IsAcceptedAnd64IsRefusedWithABox) {
    std::string c63(63, 'c'), c64(64, 'c');
    CAuthLink link;
    auto refused = Info(c64.c_str());
    EXPECT_EQ(link.Create(&refused), 0);
    EXPECT_EQ(Host().boxes, 1);
    EXPECT_EQ(Host().lastBox, c64 + " 문자열이 63자를 넘으면 안됩니다.");
    // The caption is checked before the log is written, so a refused Create leaves no log text.
    EXPECT_TRUE(folder.ReadFile("authLink.log").empty());

    auto accepted = Info(c63.c_str());
    // The same object is used again: a refused Create does not prevent a later one.
    EXPECT_EQ(link.Create(&accepted), 1);
    EXPECT_EQ(folder.ReadFile("authLink.log").rfind(c63 + " info.\n\n", 0), 0u);
}

// The limit is 31 characters, so 32 is the shortest path that is too long.
TEST_F(CreateTest, IniPathOf32CharactersIsRefusedWithABoxAndNotTouched) {
    std::string path(32, 'x');
    CAuthLink link;
    auto info = Info("velmora", path.c_str());
    EXPECT_EQ(link.Create(&info), 0);
    EXPECT_GE(Host().boxes, 1);
    // Compares the start of the text alone, so the box may say more after this sentence.
    EXPECT_EQ(Host().lastBox.rfind("파일명(" + path + ")이 31자를 넘으면 안됩니다.", 0), 0u);
    // Refusal comes before the defaults are written, so no file of that name appears.
    EXPECT_TRUE(folder.ReadFile(path).empty());

    auto empty = Info("velmora", "");
    EXPECT_EQ(link.Create(&empty), 0);
}

std::atomic<int> g_closeCalls{0};
void CloseCalled() {
    ++g_closeCalls;
}

TEST_F(CreateTest, CloseNotificationByFunction) {
    authtest::LoginServer server({}, authtest::WriteAccounts(folder));
    auto info = authtest::ExInfo(server.Port());
    info.notifyMode = 0;
    // With mode 0 this pointer is called as a function without arguments.
    info.closeNotify = reinterpret_cast<void*>(&CloseCalled);
    CAuthLink link;
    ASSERT_EQ(link.Create(&info), 1);
    ASSERT_EQ(link.ConnectServer(), 1);
    link.Close();
    // There is no wait before this check, so the notification has to be finished when Close
    // returns, and has to come once although the host itself asked for the close.
    EXPECT_EQ(g_closeCalls, 1);
    // The event route of mode 1 must stay unused.
    EXPECT_EQ(Host().closes, 0);
}

}  // namespace

namespace {

TEST_F(CreateTest, TheSampleInstallFoldersLoginIniIsComplete) {
    std::vector<u8> ini = testsupport::ReadBytes(testsupport::DatakitFolder() + "/Login.ini");
    // Stops here if the sample could not be read; an empty file would otherwise fail later as a
    // defaults problem.
    ASSERT_FALSE(ini.empty());
    // Works on a copy, so Create cannot alter the sample itself.
    folder.WriteFile("Login.ini", std::string(ini.begin(), ini.end()));
    CAuthLink link;
    auto info = Info();
    ASSERT_EQ(link.Create(&info), 1);
    EXPECT_EQ(Host().posts, 0);  // nothing defaulted, nothing logged
    EXPECT_EQ(folder.ReadFile("Login.ini"), std::string(ini.begin(), ini.end()));

    // The kit's accounts work with the login server on the kit's port.
    authtest::LoginServer server({}, testsupport::DatakitFolder() + "/login-accounts.txt");
    // The port comes from the running server, not from the ini file; what is tested here is the
    // kit's account list.
    auto ex = authtest::ExInfo(server.Port());
    CAuthLink other;
    ASSERT_EQ(other.Create(&ex), 1);
    ASSERT_EQ(other.ConnectServer(), 1);
    _DB_LOGIN_INFO r = authtest::LoginRecord("test", "test");
    EXPECT_EQ(other.Login(&r), 1001);
}

}  // namespace

namespace {

// The notification takes no arguments, so the link reaches it through this global, which must be
// set before a connection can close.
CAuthLink* g_closingLink = nullptr;
std::atomic<int> g_closedFromNotify{0};
void CloseFromNotify() {
    // A host that closes from its notification runs on the worker thread.
    g_closingLink->Close();
    // Counted after Close returns: if Close waited for the very thread it runs on, the count would
    // stay 0 and the test would fail.
    ++g_closedFromNotify;
}

TEST_F(CreateTest, CloseFromTheCloseNotificationDoesNotHang) {
    authtest::LoginServer server({"--close"}, authtest::WriteAccounts(folder));
    auto info = authtest::ExInfo(server.Port());
    info.notifyMode = 0;
    info.closeNotify = reinterpret_cast<void*>(&CloseFromNotify);
    CAuthLink link;
    g_closingLink = &link;
    ASSERT_EQ(link.Create(&info), 1);
    ASSERT_EQ(link.ConnectServer(), 1);
    _DB_LOGIN_INFO r = authtest::LoginRecord("alice", "secret");
    // The server started with --close ends the connection, so Login reports -1 instead of a result
    // from the server.
    EXPECT_EQ(link.Login(&r), -1);
    // The notification runs on another thread and may come after Login has returned, so allow it
    // up to 200 * 10 ms = 2 s.
    for (int i = 0; i < 200 && g_closedFromNotify == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_closedFromNotify, 1);
    // The object is ready for a new connection.
    authtest::LoginServer good({}, authtest::WriteAccounts(folder));
    auto again = authtest::ExInfo(good.Port());
    again.notifyMode = 0;
    // No function this time, so ending the second connection does not run CloseFromNotify again.
    again.closeNotify = nullptr;
    ASSERT_EQ(link.Create(&again), 1);
    ASSERT_EQ(link.ConnectServer(), 1);
    // Sends the same record again, so the failed Login must have left the id and password in it
    // intact.
    EXPECT_EQ(link.Login(&r), 1001);
}

}  // namespace
