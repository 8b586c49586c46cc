// The library against the update server peer: the check, the list, the
// chunks, and what it refuses.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "patchlink/PatchLink.h"
#include "tests/support/support.h"
#include "tests/support/update_server.h"

namespace {

using testsupport::UpdateServer;

// Reads the monotonic clock, so a change of the wall clock during a test cannot bend a measured
// span. Only the difference of two readings means anything.
long long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Each byte depends on its index and the seed alone, so a test can build the same content again
// instead of keeping it. With 131 * i by itself the pattern would repeat after 256 bytes, and a
// chunk read from an offset wrong by 256 would still compare equal. The i >> 8 term prevents that:
// with seed 3, byte 0 is 21 and byte 256 is 22.
std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return s;
}

// A folder of files to serve and a working folder holding Update.ini.
class LinkTest : public ::testing::Test {
  protected:
    // The link is given the bare name "Update.ini", so the test has to run inside the working
    // folder. The current folder belongs to the whole process, which is why the old one is kept
    // for TearDown.
    void SetUp() override {
        char buf[PATH_MAX];
        ASSERT_TRUE(getcwd(buf, sizeof buf));
        old_ = buf;
        work_ = testsupport::TempDir();
        files_ = testsupport::TempDir();
        ASSERT_EQ(chdir(work_.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_.c_str()), 0); }
    void Serve(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::WriteBytes(files_ + "/" + name, bytes));
    }
    // Starts a server with the switches and connects a new link to it.
    void Start(std::vector<std::string> switches, int replyTimeoutMs = 5000) {
        switches.insert(switches.begin(), {"--files", files_});
        // The new server is built before the assignment destroys the old one, so a test that loops
        // over cases has both for a moment. The old link is replaced only further down, after its
        // server has gone.
        server_ = std::make_unique<UpdateServer>(switches);
        ASSERT_GT(server_->Port(), 0);
        // The settings file must be in place before Create is called, because it carries the new
        // server's port and the reply time-out.
        ASSERT_TRUE(server_->WriteIni(work_, replyTimeoutMs));
        link_ = std::make_unique<CPatchLink>();
        _PATCHLINK_CREATE_INFO info{0, "velmora", "Update.ini", 0, 0};
        ASSERT_EQ(link_->Create(&info), 1);
    }
    void Connect(std::vector<std::string> switches = {}, int replyTimeoutMs = 5000) {
        // A fatal ASSERT inside a helper returns from that helper only. Without this wrapper the
        // caller would carry on with a half-built server or link, which is why the tests wrap
        // their own calls too.
        ASSERT_NO_FATAL_FAILURE(Start(std::move(switches), replyTimeoutMs));
        ASSERT_EQ(link_->ConnectServer(), 1);
    }
    // A packet buffer of exactly the size the caller must give: length + 11.
    static std::unique_ptr<unsigned char[]> Buffer(unsigned length) {
        return std::unique_ptr<unsigned char[]>(new unsigned char[length + 11]);
    }
    // Returns GetFile's result unchanged. On 1 the string receives p->length bytes, which may be
    // fewer than were asked; on another result it keeps its old content. Callers that want the
    // result alone pass nullptr. The name is cut to its field and terminated, so a test of an
    // unterminated name has to fill the request itself.
    int Get(const char* name, unsigned offset, unsigned length, std::string* data) {
        _UPDATE_GET_PACKET_INFO req{};
        req.offset = offset;
        req.length = length;
        std::snprintf(req.name, sizeof req.name, "%s", name);
        auto buf = Buffer(length);
        auto* p = reinterpret_cast<_UPDATE_PACKET_INFO*>(buf.get());
        int r = link_->GetFile(&req, p);
        if (r == 1 && data) data->assign(reinterpret_cast<char*>(p->data), p->length);
        return r;
    }
    std::string old_, work_, files_;
    // Members are destroyed in reverse order, so at the end of a test the link goes before the
    // server it talks to.
    std::unique_ptr<UpdateServer> server_;
    std::unique_ptr<CPatchLink> link_;
};

TEST_F(LinkTest, VersionCheckPassesTheServersAnswer) {
    struct Case {
        std::vector<std::string> switches;
        unsigned long version;
        int want;
    };
    // The answer is 0 for an equal version and 1 for a different one, whether older or newer:
    // against 2001121400, both 2001121300 and 2001121500 give 1. A result forced on the server
    // comes through as it is, negative values included.
    const Case cases[] = {
        {{"--version", "2001121400"}, 2001121400, 0},
        {{"--version", "2001121400"}, 2001121300, 1},
        {{"--version", "2001121400"}, 2001121500, 1},
        {{"--result", "version", "7"}, 2001121400, 7},
        {{"--result", "version", "-3"}, 2001121400, -3},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Connect(c.switches));
        EXPECT_EQ(link_->IsUpdate(c.version), c.want) << c.version;
        // The connection stays open for further requests.
        EXPECT_EQ(link_->IsUpdate(c.version), c.want);
        link_->Close();
        EXPECT_EQ(link_->IsUpdate(c.version), -1);
    }
}

TEST_F(LinkTest, ConnectFailsWithoutAServerOrAnAnswer) {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const int port = server_->Port();
    // The port number was copied first, since server_ is null from here on. Starting a real server
    // and stopping it yields a port that was usable a moment ago.
    server_.reset();  // nothing listens there now
    testsupport::WriteBytes(work_ + "/Update.ini",
                            ":PATCHLINK\naddress\t127.0.0.1\nport\t" + std::to_string(port) +
                                "\nconnect_timeout\t2000\nreply_timeout\t300\nsecurity_type\t1\n");
    _PATCHLINK_CREATE_INFO info{0, "velmora", "Update.ini", 0, 0};
    // Create is called again on the same link to take in the rewritten settings.
    ASSERT_EQ(link_->Create(&info), 1);
    long long t0 = NowMs();
    EXPECT_EQ(link_->ConnectServer(), 0);
    // The limit lies below the connect time-out of 2000 ms, so the failure must come from the
    // refusal and not from waiting.
    EXPECT_LT(NowMs() - t0, 1500);
    EXPECT_EQ(link_->IsUpdate(1), -1);

    // A server that never answers the handshake: 0 after the reply time-out.
    ASSERT_NO_FATAL_FAILURE(Start({"--no-reply", "handshake"}, 300));
    t0 = NowMs();
    EXPECT_EQ(link_->ConnectServer(), 0);
    // The time-out is 300 ms. The 10 ms of slack allow for NowMs cutting both readings to whole
    // milliseconds.
    EXPECT_GE(NowMs() - t0, 290);
    EXPECT_LT(NowMs() - t0, 3000);
}

TEST_F(LinkTest, ListHoldsTheFilesInNameOrder) {
    Serve("b.lzf", Bytes(150000, 1));
    Serve("a.txt", Bytes(5, 2));
    Serve("empty.dat", "");
    ASSERT_NO_FATAL_FAILURE(Connect());
    _UPDATE_INFO info;
    ASSERT_GE(link_->GetUpdateInfo(1, &info), 0);
    // The files were written in the order b, a, empty, so the order checked below cannot be that
    // of their creation. The empty file counts as an entry and adds nothing to the total: 150000 +
    // 5 + 0.
    ASSERT_EQ(info.fileCount, 3u);
    EXPECT_EQ(info.totalBytes, 150005u);
    EXPECT_STREQ(info.entries[0].name, "a.txt");
    EXPECT_EQ(info.entries[0].size, 5u);
    EXPECT_STREQ(info.entries[1].name, "b.lzf");
    EXPECT_EQ(info.entries[1].size, 150000u);
    EXPECT_STREQ(info.entries[2].name, "empty.dat");
    EXPECT_EQ(info.entries[2].size, 0u);
}

TEST_F(LinkTest, ListsThatBreakTheRulesAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--count-1001"},
        {"--bad-name", "..\\Patcher.exe"},
        {"--bad-name", "a/b"},
        {"--bad-name", "a\\b"},
        {"--bad-name", "C:x"},
        {"--bad-name", ".."},
        {"--bad-name", "."},
        {"--bad-name", ""},
        {"--bad-name", "abcdefghijklmnop"},  // 16 bytes: no terminator
        {"--result", "list", "-5"},
    };
    // One good file is served as well, so a list with a bad name still begins with a sound entry.
    // The refusal has to clear that one too.
    Serve("ok.lzf", "abc");
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Connect(c));
        _UPDATE_INFO info;
        // The structure is filled with a non-zero pattern, so the zeros checked afterwards must
        // have been written by GetUpdateInfo.
        std::memset(&info, 0x55, sizeof info);
        EXPECT_LT(link_->GetUpdateInfo(1, &info), 0) << c.back();
        EXPECT_EQ(info.fileCount, 0u) << c.back();
        EXPECT_EQ(info.entries[0].name[0], 0) << c.back();
    }
    // A name of 15 characters is fine.
    ASSERT_NO_FATAL_FAILURE(Connect({"--bad-name", "abcdefghijklmno"}));
    _UPDATE_INFO info;
    ASSERT_GE(link_->GetUpdateInfo(1, &info), 0);
    // The served ok.lzf comes first and the added name second. Its 15 characters and the
    // terminator fill the 16 bytes exactly.
    EXPECT_EQ(info.fileCount, 2u);
    EXPECT_STREQ(info.entries[1].name, "abcdefghijklmno");
}

TEST_F(LinkTest, ChunksCarryTheAskedBytes) {
    const std::string file = Bytes(150000, 3);
    Serve("data.lzf", file);
    ASSERT_NO_FATAL_FAILURE(Connect());
    std::string got;
    // 64000 is the largest length a request may have; BadRequestsAreRefusedBeforeSending shows
    // 64001 being turned down.
    ASSERT_EQ(Get("data.lzf", 0, 64000, &got), 1);
    EXPECT_EQ(got, file.substr(0, 64000));
    // The last chunk ends exactly at the end of the file: 128000 + 22000 = 150000.
    ASSERT_EQ(Get("data.lzf", 128000, 22000, &got), 1);
    EXPECT_EQ(got, file.substr(128000));
    // More than the file holds gives what is left.
    ASSERT_EQ(Get("data.lzf", 149990, 100, &got), 1);
    // 100 bytes were asked at 149990, and the 10 that remain arrive.
    EXPECT_EQ(got, file.substr(149990));
    // The server's failures: a name it does not serve, an offset past the end.
    EXPECT_NE(Get("other.lzf", 0, 10, nullptr), 1);
    EXPECT_NE(Get("data.lzf", 150000, 10, nullptr), 1);
}

TEST_F(LinkTest, ShortChunksAreSoundButEmptyOrLongOnesFail) {
    Serve("data.lzf", Bytes(1000, 4));
    ASSERT_NO_FATAL_FAILURE(Connect({"--max-chunk", "300"}));
    std::string got;
    ASSERT_EQ(Get("data.lzf", 100, 1000, &got), 1);
    // From offset 100 the file still has 900 bytes, so it is the server's cap of 300 that decides,
    // and bytes 100 to 399 arrive. A caller must therefore move on by the length received, not by
    // the length asked.
    EXPECT_EQ(got, Bytes(1000, 4).substr(100, 300));

    for (const char* sw : {"--zero-chunk", "--long-chunk"}) {
        ASSERT_NO_FATAL_FAILURE(Connect({sw}));
        // The buffer is exactly length + 11 bytes; a long chunk must not be copied.
        EXPECT_NE(Get("data.lzf", 0, 500, nullptr), 1) << sw;
        EXPECT_NE(Get("data.lzf", 999, 1, nullptr), 1) << sw;
    }
}

TEST_F(LinkTest, BadRequestsAreRefusedBeforeSending) {
    Serve("data.lzf", "abc");
    // The server stays silent on chunks and the reply time-out is 5000 ms. A request that was sent
    // would hold the test for that long, so the one-second limit at the end shows that none went
    // out.
    ASSERT_NO_FATAL_FAILURE(Connect({"--no-reply", "chunk"}, 5000));
    const long long t0 = NowMs();
    EXPECT_EQ(Get("data.lzf", 0, 0, nullptr), 0);
    EXPECT_EQ(Get("data.lzf", 0, 64001, nullptr), 0);
    EXPECT_EQ(Get("../data.lzf", 0, 3, nullptr), 0);
    _UPDATE_GET_PACKET_INFO req{};
    req.length = 3;
    std::memset(req.name, 'a', sizeof req.name);  // no terminator
    auto buf = Buffer(3);
    EXPECT_EQ(link_->GetFile(&req, reinterpret_cast<_UPDATE_PACKET_INFO*>(buf.get())), 0);
    EXPECT_LT(NowMs() - t0, 1000);  // none of them waited for the server
}

TEST_F(LinkTest, CloseFromAnotherThreadEndsAWaitingRequest) {
    Serve("data.lzf", Bytes(1000, 5));
    // With a reply time-out of 20 s, a quick end of the request can only be the work of Close.
    ASSERT_NO_FATAL_FAILURE(Connect({"--no-reply", "chunk"}, 20000));
    int result = 99;
    long long ended = 0;
    std::thread t([&] {
        result = Get("data.lzf", 0, 1000, nullptr);
        ended = NowMs();
    });
    // Gives the thread time to send its request and start waiting; otherwise Close might come
    // before there is anything to interrupt.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long long closed = NowMs();
    link_->Close();
    // The thread writes result and ended without a lock, so they may be read only after the join.
    t.join();
    EXPECT_NE(result, 1);
    EXPECT_LT(ended - closed, 1000);
    // Closed again, and with nothing open: nothing happens.
    link_->Close();
    link_->Close();
    EXPECT_NE(Get("data.lzf", 0, 10, nullptr), 1);
    // A new connection works.
    EXPECT_EQ(link_->ConnectServer(), 1);
    EXPECT_EQ(link_->IsUpdate(1), 1);
}

TEST_F(LinkTest, ServerClosingDuringTheDownloadFailsTheChunk) {
    Serve("data.lzf", Bytes(1000, 6));
    ASSERT_NO_FATAL_FAILURE(Connect({"--close-after-chunks", "1"}));
    EXPECT_EQ(Get("data.lzf", 0, 500, nullptr), 1);
    EXPECT_NE(Get("data.lzf", 500, 500, nullptr), 1);
    // The request is repeated to show that a link whose connection has broken keeps failing.
    EXPECT_NE(Get("data.lzf", 500, 500, nullptr), 1);
    // No Close comes before this. ConnectServer refuses while a connection is open, so a result of
    // 1 shows that the failed request gave up the old one.
    EXPECT_EQ(link_->ConnectServer(), 1);  // the old socket is gone
}

TEST_F(LinkTest, ASecondConnectWhileOpenIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(link_->ConnectServer(), 0);
    // The refused second call must leave the first connection usable. The server was started
    // without a version switch, and the 0 means its version equals this constant.
    EXPECT_EQ(link_->IsUpdate(testsupport::kDatakitVersion), 0);
}

std::string Failure(CPatchLink& link) {
    char why[512];
    link.GetLastFailure(why, sizeof why);
    return why;
}

// Each failure is named, so that the program can say why its update check
// failed: no server, a refused or broken list, a time-out, a bad chunk.
TEST_F(LinkTest, EveryFailureIsNamed) {
    Serve("data.lzf", Bytes(1000, 7));
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        std::function<int()> call;  // the failing call's result
        std::string said;           // "PORT" stands for the server's port
    };
    // Each call connects first, where it is not the connection that fails.
    auto list = [this] {
        _UPDATE_INFO info;
        // A failed connection returns 1, the value the loop below rejects, so it cannot pass for
        // the failure the case is about.
        return link_->ConnectServer() == 1 ? link_->GetUpdateInfo(1, &info) : 1;
    };
    auto chunk = [this](const char* name, unsigned length) {
        return link_->ConnectServer() == 1 ? Get(name, 0, length, nullptr) : 1;
    };
    auto version = [this] { return link_->ConnectServer() == 1 ? link_->IsUpdate(1) : 1; };
    const Case cases[] = {
        {"a handshake that never comes",
         {"--no-reply", "handshake"},
         [this] { return link_->ConnectServer(); },
         "127.0.0.1:PORT took the connection, but the handshake failed: no answer within 0.3 s"},
        {"a version check that never comes",
         {"--no-reply", "version"},
         version,
         "no answer within 0.3 s"},
        {"a refused version check",
         {"--result", "version", "7"},
         version,
         "the server's result is 7"},
        {"a refused list", {"--result", "list", "-5"}, list, "the server refused it (result -5)"},
        {"a list of too many files",
         {"--count-1001"},
         list,
         "the list names 1001 files, more than 1000"},
        {"a list with a bad name",
         {"--bad-name", "a/b"},
         list,
         "file 2 of the list has no plain file name"},
        {"an empty chunk",
         {"--zero-chunk"},
         [&] { return chunk("data.lzf", 500); },
         "the chunk carries 0 bytes where 1 to 500 were asked"},
        {"a long chunk",
         {"--long-chunk"},
         [&] { return chunk("data.lzf", 500); },
         "the chunk carries 501 bytes where 1 to 500 were asked"},
        {"a chunk that never comes",
         {"--no-reply", "chunk"},
         [&] { return chunk("data.lzf", 500); },
         "no answer within 0.3 s"},
        {"a chunk of a file not served",
         {},
         [&] { return chunk("none.lzf", 5); },
         "the server refused the chunk (result "},
        {"the server closing in the download",
         {"--close-after-chunks", "0"},
         [&] { return chunk("data.lzf", 500); },
         "the server closed the connection"},
    };
    for (const Case& c : cases) {
        // Start is used and not Connect, because the case's own call makes the connection, and in
        // the handshake case that is what fails. The 300 ms given here appear in the texts as 0.3
        // s.
        ASSERT_NO_FATAL_FAILURE(Start(c.switches, 300));
        EXPECT_NE(c.call(), 1) << c.name;
        std::string said = c.said;
        // The port is known only once the server runs, so it is put into the expected text here.
        if (size_t at = said.find("PORT"); at != std::string::npos)
            said.replace(at, 4, std::to_string(server_->Port()));
        const std::string why = Failure(*link_);
        // A part of the text is enough, so a case may stop before a detail it does not fix, such
        // as the number after "(result ".
        EXPECT_NE(why.find(said), std::string::npos) << c.name << ": " << why;
    }

    // A call that succeeds leaves nothing to say.
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(link_->IsUpdate(1), 1);
    EXPECT_EQ(Failure(*link_), "");

    // Nothing listens: the connection is refused.
    const int port = server_->Port();
    server_.reset();
    // Without this the link would still count as open, and ConnectServer would refuse for that
    // reason instead of trying the dead port.
    link_->Close();
    EXPECT_EQ(link_->ConnectServer(), 0);
    EXPECT_EQ(Failure(*link_),
              "no connection to 127.0.0.1:" + std::to_string(port) + " (Connection refused)");
    // A buffer too small for the whole text gets its start, terminated.
    char small[8];
    // The return value is the number of characters stored, without the terminator: 7 in a buffer
    // of 8.
    EXPECT_EQ(link_->GetLastFailure(small, sizeof small), 7);
    EXPECT_STREQ(small, "no conn");

    // Update.ini can be neither read nor written: Create says so.
    ASSERT_EQ(unlink((work_ + "/Update.ini").c_str()), 0);
    // A folder in the file's place makes both reading and writing fail, even for a user whom
    // permission bits would not stop. The real file has to be unlinked first, or mkdir would find
    // the name taken.
    ASSERT_EQ(mkdir((work_ + "/Update.ini").c_str(), 0755), 0);
    CPatchLink fresh;
    _PATCHLINK_CREATE_INFO info{0, "velmora", "Update.ini", 0, 0};
    EXPECT_EQ(fresh.Create(&info), 0);
    // The reason can be asked for although Create failed and the link was never set up.
    EXPECT_EQ(Failure(fresh),
              "Update.ini in the current folder can be neither read (Is a directory) nor "
              "written (Is a directory)");
}

}  // namespace
