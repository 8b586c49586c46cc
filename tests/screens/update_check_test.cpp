// The update check on the headless back end against the update server peer:
// the version dialog, the download into the patch folder, the bars, Cancel,
// and every refusal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/install_settings.h"
#include "display/display_setup.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screens/net_clients.h"
#include "screens/update_check.h"
#include "tests/support/support.h"
#include "tests/support/update_server.h"

namespace {

using testsupport::UpdateServer;

std::string U(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

long long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + seed * 101 + (i >> 9)) & 0xFF);
    return s;
}

plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// Makes a file impossible to delete (immutable); false when this system
// does not allow it.
bool MakeUndeletable(const std::string& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

class UpdateCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        char buf[PATH_MAX];
        ASSERT_TRUE(getcwd(buf, sizeof buf));
        old_ = buf;
        kit_ = testsupport::CopyDatakit();
        files_ = testsupport::TempDir();
        testsupport::UseSettingsOf(kit_);
        // Update.ini and Login.ini are read from the current folder.
        ASSERT_EQ(chdir(kit_.c_str()), 0);
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        ASSERT_EQ(CreateMainWindow(Proc, &window_), kOk);
        plat::headless::ClearLog();
    }
    void TearDown() override {
        if (!immutable_.empty()) MakeUndeletable(immutable_, false);
        server_.reset();
        plat::Shutdown();
        ASSERT_EQ(chdir(old_.c_str()), 0);
    }
    void Serve(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::WriteBytes(files_ + "/" + name, bytes));
    }
    // A server whose current version is one above the sample's, so the
    // sample downloads its files.
    void StartServer(std::vector<std::string> switches = {}, int replyTimeoutMs = 10000,
                     bool current = false) {
        switches.insert(switches.end(),
                        {"--files", files_, "--version",
                         std::to_string(testsupport::kDatakitVersion + (current ? 0 : 100))});
        server_ = std::make_unique<UpdateServer>(switches);
        ASSERT_GT(server_->Port(), 0);
        ASSERT_TRUE(server_->WriteIni(kit_, replyTimeoutMs));
    }
    void Script(const std::string& text) {
        const std::string path = kit_ + "/input.txt";
        testsupport::WriteBytes(path, text);
        ASSERT_TRUE(plat::headless::LoadInputScript(path));
    }
    std::string Patch(const std::string& name) {
        std::vector<u8> b = testsupport::ReadBytes(kit_ + "/patch/" + name);
        return std::string(b.begin(), b.end());
    }
    bool InPatch(const std::string& name) {
        struct stat st;
        return stat((kit_ + "/patch/" + name).c_str(), &st) == 0;
    }
    void Prefill(const std::string& name, const std::string& bytes) {
        mkdir((kit_ + "/patch").c_str(), 0755);
        ASSERT_TRUE(testsupport::WriteBytes(kit_ + "/patch/" + name, bytes));
    }
    std::vector<std::string> Lines(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : plat::headless::Log())
            if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
        return out;
    }
    bool Logged(const std::string& line) {
        std::vector<std::string> log = plat::headless::Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    std::string old_, kit_, files_, immutable_;
    plat::WindowId window_ = 0;
    std::unique_ptr<UpdateServer> server_;
};

TEST_F(UpdateCheck, CurrentVersionGoesOn) {
    ASSERT_NO_FATAL_FAILURE(StartServer({}, 10000, true));
    EXPECT_EQ(RunUpdateCheck(), 1);
    EXPECT_EQ(Lines("dialog 155 text "), (std::vector<std::string>{
                                             U(u8"1016 업데이트 서버에 접속중입니다."),
                                             U(u8"1018 Version : 2001년 12월 14일 00시 "),
                                             U(u8"1016 버전 확인이 되었습니다."),
                                         }));
    EXPECT_TRUE(Logged("dialog 155 end 0"));
    EXPECT_TRUE(Lines("dialog 103").empty());
    EXPECT_FALSE(InPatch(""));
    // Both clients exist: the login library is ready for the login screen.
    EXPECT_NE(g_authLink.m_connection, nullptr);
}

TEST_F(UpdateCheck, ThreeFilesDownloadedWithTheBarsFollowing) {
    const std::string big = Bytes(150000, 1);
    Serve("a.txt", Bytes(10, 2));
    Serve("big.lzf", big);
    Serve("c.dat", Bytes(1234, 3));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_EQ(RunUpdateCheck(), 0);
    EXPECT_EQ(Patch("a.txt"), Bytes(10, 2));
    EXPECT_EQ(Patch("big.lzf"), big);
    EXPECT_EQ(Patch("c.dat"), Bytes(1234, 3));
    EXPECT_TRUE(Logged(U(u8"dialog 155 text 1016 버전이 틀리므로 패치를 받습니다..")));
    // Total 151,244 bytes; the big file comes in 64,000, 64,000 and 22,000
    // bytes (its bar at 42, 85, 100). Unchanged positions are not logged.
    EXPECT_EQ(
        Lines("dialog 103 progress "),
        (std::vector<std::string>{"1011 100",  // a.txt
                                  "1011 0",    // big.lzf starts
                                  "1010 42", "1011 42", "1010 84", "1011 85", "1010 99", "1011 100",
                                  "1011 0",  // c.dat starts
                                  "1010 100", "1011 100"}));
    EXPECT_EQ(g_downloadDone.load(), 1);
    EXPECT_EQ(g_downloadProgress[0].load(), 3u);
    EXPECT_EQ(g_downloadProgress[1].load(), 151244u);
    EXPECT_EQ(g_downloadProgress[2].load(), 151244u);
    EXPECT_EQ(g_downloadProgress[3].load(), 2u);
    EXPECT_TRUE(Logged("dialog 103 end 0"));
}

TEST_F(UpdateCheck, ArchivesResumeOthersStartAgain) {
    // The parts already present carry a marker, so a resumed file keeps it
    // and a file fetched again from 0 loses it.
    struct Case {
        const char* name;
        size_t present;
        bool resumed;
    };
    const Case cases[] = {
        {"big.lzf", 100000, true},   // resumed at 100,000
        {"big.lzfx", 100000, true},  // ".lzf" from the first '.'
        {"a.lzf.bak", 100000, true},  {"archive.dat.lzf", 100000, false},
        {"plain.dat", 100000, false},  // deleted and written anew
        {"over.lzf", 160000, false},   // larger than listed: again from 0, truncated
        {"done.lzf", 150000, true},    // complete: not asked for again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string served = Bytes(150000, 7);
        files_ = testsupport::TempDir();
        Serve(c.name, served);
        std::string old = std::string(c.present, 'M');
        ASSERT_NO_FATAL_FAILURE(Prefill(c.name, old));
        // One chunk is all a resumed file may need; done.lzf needs none.
        const char* chunks = c.present == 150000 ? "0" : (c.resumed ? "1" : "100");
        ASSERT_NO_FATAL_FAILURE(StartServer({"--close-after-chunks", chunks}));
        EXPECT_EQ(RunUpdateCheck(), 0);
        const std::string want = c.resumed ? old + served.substr(c.present) : served;
        EXPECT_EQ(Patch(c.name), want);
        std::remove((kit_ + "/patch/" + c.name).c_str());
        std::remove((files_ + "/" + c.name).c_str());
    }
}

TEST_F(UpdateCheck, ShortChunksAdvanceByTheirOwnLength) {
    const std::string big = Bytes(150000, 4);
    Serve("big.lzf", big);
    ASSERT_NO_FATAL_FAILURE(StartServer({"--max-chunk", "40000"}));
    EXPECT_EQ(RunUpdateCheck(), 0);
    EXPECT_EQ(Patch("big.lzf"), big);
    // 40,000 bytes at a time: 26, 53, 80, 100.
    EXPECT_EQ(Lines("dialog 103 progress 1011 "),
              (std::vector<std::string>{"26", "53", "80", "100"}));
}

TEST_F(UpdateCheck, AnEmptyFileIsNeitherAskedForNorMade) {
    Serve("zero.dat", "");
    Serve("one.dat", "1");
    ASSERT_NO_FATAL_FAILURE(StartServer({"--close-after-chunks", "1"}));
    EXPECT_EQ(RunUpdateCheck(), 0);
    EXPECT_FALSE(InPatch("zero.dat"));
    EXPECT_EQ(Patch("one.dat"), "1");
}

TEST_F(UpdateCheck, FailedChecksAndDownloadsGiveTwo) {
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        const char8_t* status;  // the version dialog's last status
        bool downloads;
    };
    const Case cases[] = {
        {"check fails", {"--result", "version", "5"}, u8"버전 검사실패하였습니다.", false},
        {"no answer to the check", {"--no-reply", "version"}, u8"버전 검사실패하였습니다.", false},
        {"list fails", {"--result", "list", "-1"}, u8"버전이 틀리므로 패치를 받습니다..", true},
        {"1,001 files", {"--count-1001"}, u8"버전이 틀리므로 패치를 받습니다..", true},
        {"empty chunk", {"--zero-chunk"}, u8"버전이 틀리므로 패치를 받습니다..", true},
        {"long chunk", {"--long-chunk"}, u8"버전이 틀리므로 패치를 받습니다..", true},
        {"chunk fails", {"--result", "chunk", "0"}, u8"버전이 틀리므로 패치를 받습니다..", true},
        {"closed mid-way",
         {"--close-after-chunks", "1"},
         u8"버전이 틀리므로 패치를 받습니다..",
         true},
    };
    Serve("big.lzf", Bytes(150000, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::headless::ClearLog();
        ASSERT_NO_FATAL_FAILURE(StartServer(c.switches, 500));
        EXPECT_EQ(RunUpdateCheck(), 2);
        std::vector<std::string> status = Lines("dialog 155 text 1016 ");
        ASSERT_FALSE(status.empty());
        EXPECT_EQ(status.back(), U(c.status));
        EXPECT_EQ(Logged("dialog 103 end 0"), c.downloads);
        EXPECT_EQ(g_downloadDone.load(), 0);
    }
}

TEST_F(UpdateCheck, RefusedNamesRefuseTheWholeUpdate) {
    Serve("a.txt", "first");
    for (const char* name : {"..\\Patcher.exe", "a/b", "C:x", "abcdefghijklmnop"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(StartServer({"--bad-name", name}));
        EXPECT_EQ(RunUpdateCheck(), 2);
        // Not even the sound file listed before it was written.
        EXPECT_FALSE(InPatch("a.txt"));
        EXPECT_FALSE(InPatch("b"));
    }
    struct stat st;
    EXPECT_NE(stat((kit_ + "/Patcher.exe").c_str(), &st), 0);
}

TEST_F(UpdateCheck, UnreachableServerGivesTwo) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    server_.reset();  // the port is closed now
    EXPECT_EQ(RunUpdateCheck(), 2);
    EXPECT_EQ(Lines("dialog 155 text 1016 ").back(), U(u8"업데이트서버에 연결실패했습니다."));
    EXPECT_EQ(g_updateConnected.load(), 0);
}

TEST_F(UpdateCheck, NoClientsNoDialog) {
    ASSERT_NO_FATAL_FAILURE(StartServer({}, 10000, true));
    // Update.ini that can be neither read nor written: the update library
    // cannot be created.
    std::remove((kit_ + "/Update.ini").c_str());
    ASSERT_EQ(mkdir((kit_ + "/Update.ini").c_str(), 0755), 0);
    EXPECT_EQ(RunUpdateCheck(), 2);
    EXPECT_TRUE(Lines("dialog").empty());
}

TEST_F(UpdateCheck, LoginLibraryTalksThroughThePlatform) {
    // Without Login.ini the library writes it with defaults and logs each
    // default; every log line posts its notify message to the main window.
    std::remove((kit_ + "/Login.ini").c_str());
    ASSERT_NO_FATAL_FAILURE(StartServer({}, 10000, true));
    ASSERT_EQ(CreateNetClients(), 1);
    int notes = 0;
    plat::Message m;
    while (plat::PeekMessage(&m, true))
        if (m.message == kAuthLinkNotifyMessage && m.window == window_) ++notes;
    EXPECT_GE(notes, 10);  // the file line, nine keys of one section, one of the other
    EXPECT_FALSE(testsupport::ReadBytes(kit_ + "/Login.ini").empty());
    // The close event and the warning box.
    AuthLinkHostHooks hooks = AuthLinkHooks();
    EXPECT_FALSE(g_authLinkClosedEvent.Take());
    hooks.signalEvent(&g_authLinkClosedEvent);
    EXPECT_TRUE(g_authLinkClosedEvent.Take());
    EXPECT_FALSE(g_authLinkClosedEvent.Take());  // auto-reset
    hooks.messageBox("velmora", "too long");
    EXPECT_TRUE(Logged("messagebox 0x40040 velmora: too long"));
}

TEST_F(UpdateCheck, CancelInTheVersionDialog) {
    ASSERT_NO_FATAL_FAILURE(StartServer({}, 10000, true));
    // Due at once, before the check the first paint posts ("00": a lone
    // digit would be read as its character code).
    Script("at 00 dialog 1004\n");
    EXPECT_EQ(RunUpdateCheck(), 2);
    EXPECT_EQ(g_updateCheck.load(), kUpdateCancelled);
    EXPECT_EQ(Lines("dialog 155 text 1016 ").back(), U(u8"버전 검사실패하였습니다."));
}

TEST_F(UpdateCheck, CancelInTheDownloadDialogEndsAWaitingChunk) {
    Serve("big.lzf", Bytes(150000, 6));
    // The server never answers a chunk; only Cancel can end the wait.
    ASSERT_NO_FATAL_FAILURE(StartServer({"--no-reply", "chunk"}, 60000));
    const std::string script = kit_ + "/cancel.txt";
    testsupport::WriteBytes(script, "at 00 dialog 1004\n");
    // Cancel once the thread has asked for the first chunk: the script is
    // loaded then, and a message wakes the dialog's loop to play it.
    std::thread canceller([&] {
        while (g_downloadProgress[4].load() == 0) usleep(1000);
        usleep(300000);
        plat::headless::LoadInputScript(script);
        plat::PostMessage(window_, plat::kMsgUser, 0, 0);
    });
    const long long t0 = NowMs();
    EXPECT_EQ(RunUpdateCheck(), 2);
    canceller.join();
    EXPECT_LT(NowMs() - t0, 10000);
    EXPECT_TRUE(Logged("dialog 103 end 0"));
    EXPECT_EQ(g_downloadDone.load(), 0);
    EXPECT_FALSE(InPatch("big.lzf"));
}

TEST_F(UpdateCheck, AFileThatCannotBeReplacedFailsTheDownload) {
    Serve("a.txt", "new");
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(Prefill("a.txt", "old text, longer"));
    // A present file that is no archive is deleted and written anew.
    EXPECT_EQ(RunUpdateCheck(), 0);
    EXPECT_EQ(Patch("a.txt"), "new");

    ASSERT_NO_FATAL_FAILURE(Prefill("a.txt", "old"));
    if (!MakeUndeletable(kit_ + "/patch/a.txt", true)) GTEST_SKIP() << "no immutable files here";
    immutable_ = kit_ + "/patch/a.txt";
    if (unlink(immutable_.c_str()) == 0) GTEST_SKIP() << "immutable files can be deleted here";
    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_EQ(RunUpdateCheck(), 2);
    MakeUndeletable(immutable_, false);
    EXPECT_EQ(Patch("a.txt"), "old");
}

// The whole program on the headless back end: what the entry point does
// with each result.
TEST(UpdateCheckProgram, EntryPointFollowsTheResult) {
    struct Case {
        const char* what;
        unsigned serverVersion;  // 0: no server
        const char* expectLine;
        bool downloads;
    };
    const Case cases[] = {
        {"current", testsupport::kDatakitVersion, "dialog 155 end 0", false},
        {"update", testsupport::kDatakitVersion + 1, "shell Patcher.exe", true},
        {"unreachable", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kit = testsupport::CopyDatakit();
        const std::string files = testsupport::TempDir();
        ASSERT_TRUE(testsupport::WriteBytes(files + "/p.lzf", Bytes(70000, 9)));
        std::unique_ptr<UpdateServer> server;
        server = std::make_unique<UpdateServer>(std::vector<std::string>{
            "--files", files, "--version", std::to_string(c.serverVersion)});
        ASSERT_TRUE(server->WriteIni(kit));
        if (!c.serverVersion) server.reset();
        // A frame is shot only when the program went on to its screens.
        ASSERT_TRUE(testsupport::WriteBytes(
            kit + "/input.txt", "at 29000 shot " + kit + "/screen.png\nat 30000 close\n"));
        const std::string cmd = "cd '" + kit + "' && VELMORA_BACKEND=headless VELMORA_REGISTRY='" +
                                kit + "/velmora.reg' VELMORA_INPUT_SCRIPT='" + kit +
                                "/input.txt' VELMORA_HEADLESS_LOG='" + kit + "/log.txt' '" +
                                VELMORA_VELMORA_EXE + "' >/dev/null 2>&1";
        testsupport::Run(cmd);
        std::vector<u8> bytes = testsupport::ReadBytes(kit + "/log.txt");
        const std::string log(bytes.begin(), bytes.end());
        const std::string failureBox =
            U(u8"messagebox 0x10 초기화실패: 시스템 초기화실패초기화 에러로 인하여 종료됩니다.");
        if (*c.expectLine) EXPECT_NE(log.find(c.expectLine), std::string::npos) << log;
        EXPECT_EQ(log.find(failureBox) != std::string::npos, c.serverVersion == 0) << log;
        EXPECT_EQ(log.find("shell Patcher.exe") != std::string::npos, c.downloads) << log;
        struct stat st;
        EXPECT_EQ(stat((kit + "/screen.png").c_str(), &st) == 0,
                  c.serverVersion == testsupport::kDatakitVersion);
        std::vector<u8> got = testsupport::ReadBytes(kit + "/patch/p.lzf");
        EXPECT_EQ(std::string(got.begin(), got.end()), c.downloads ? Bytes(70000, 9) : "");
    }
}

TEST(PatchNames, ArchivesByTheFourCharactersFromTheFirstDot) {
    const std::pair<const char*, int> cases[] = {
        {"data.lzf", 1}, {"a.lzf.bak", 1}, {"data.lzfx", 1}, {"archive.dat.lzf", 0},
        {"data", 0},     {"data.lz", 0},   {".lzf", 1},      {"data.LZF", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPatchArchive(c.first), c.second) << c.first;
}

TEST(PatchNames, OnlyPlainNamesBecomeFiles) {
    const std::pair<const char*, bool> cases[] = {
        {"data.lzf", true}, {"abcdefghijklmno", true}, {"a.b.c", true}, {"..\\Patcher.exe", false},
        {"a/b", false},     {"a\\b", false},           {"C:x", false},  {"..", false},
        {".", false},       {"x..y", false},           {"", false},
    };
    for (const auto& c : cases) {
        char field[16] = {};
        std::memcpy(field, c.first, std::strlen(c.first));
        EXPECT_EQ(IsPlainPatchName(field), c.second) << c.first;
    }
    char full[16];
    std::memset(full, 'a', sizeof full);
    EXPECT_FALSE(IsPlainPatchName(full));  // no terminator within 16 bytes
}

TEST(PatchNames, VersionLabelFromTheDigits) {
    // Narrow literals here are CP949, as the label is.
    const std::pair<u32, const char*> cases[] = {
        {2001121400u, "Version : 2001년 12월 14일 00시 "},
        {2002010109u, "Version : 2002년 01월 01일 09시 "},
        {12345u, "Version : 1234년 5월 일 시 "},  // a short version: shorter parts
        {0u, "Version : 0년 월 일 시 "},
    };
    for (const auto& c : cases) {
        char out[64];
        FormatVersionLabel(c.first, out, sizeof out);
        EXPECT_STREQ(out, c.second) << c.first;
    }
}

}  // namespace
