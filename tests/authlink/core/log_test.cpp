// The log file: numbering, whole lines from two threads, one notify per line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "authlink/_HEADER/app.h"
#include "tests/support/support.h"

namespace {

// Runs the global log against a real file in a temporary folder and reads the file back. Init
// opens the log and installs CountPost, each write then adds a numbered line and calls the hook,
// and Lines returns what follows the header. The counters are atomic because the hook runs on
// whichever thread writes. The working directory and g_app belong to the whole process, so SetUp
// prepares both again for each test.
std::atomic<int> g_posts{0};
std::atomic<int> g_badPosts{0};

void CountPost(std::intptr_t window, std::uint32_t message, std::uintptr_t w, std::intptr_t l) {
    // Wrong arguments are counted here and checked once the writers have been joined.
    if (window != 0 || message != 0x464 || w != 0 || l != 0) ++g_badPosts;
    ++g_posts;
}

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char buf[PATH_MAX];
        ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
        // Saved before the chdir, because TearDown needs it to bring the process back for later
        // tests.
        m_old = buf;
        m_dir = testsupport::TempDir();
        // The log goes to the current directory, and Lines looks for it in m_dir, so this must
        // come before Init.
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
        g_posts = 0;
        g_badPosts = 0;
        AuthLinkHostHooks hooks{&CountPost, nullptr, nullptr};
        ASSERT_EQ(authlink::g_app.Init("velmora", "Login.ini", hooks), 1);
        authlink::g_app.hostWindow = 0;  // a null window is passed on unchanged
    }
    void TearDown() override { ASSERT_EQ(chdir(m_old.c_str()), 0); }
    std::vector<std::string> Lines() {
        auto b = testsupport::ReadBytes(m_dir + "/authLink.log");
        std::string s(b.begin(), b.end());
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < s.size()) {
            std::size_t nl = s.find('\n', pos);
            lines.push_back(s.substr(pos, nl - pos));
            pos = nl + 1;
        }
        // Init writes five header lines without numbers; dropping them makes index n match line
        // number n.
        return std::vector<std::string>(lines.begin() + 5, lines.end());
    }
    std::string m_old, m_dir;
};

TEST_F(LogTest, TwoThreadsWriteWholeNumberedLinesWithOneNotifyEach) {
    constexpr int kPerThread = 400;
    auto writer = [](char tag) {
        for (int i = 0; i < kPerThread; ++i) {
            if (i % 2)
                authlink::g_log->Write("%c message %d %s", tag, i, std::string(60, tag).c_str());
            else
                authlink::g_log->WriteAt("_socket.cpp", 77, "%c at %d", tag, i);
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), std::size_t(2 * kPerThread));
    std::set<std::string> seen;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        char number[16];
        std::snprintf(number, sizeof(number), "%4d:", int(n));
        ASSERT_EQ(lines[n].rfind(number, 0), 0u) << lines[n];
        const std::string& l = lines[n];
        bool plain = l.find(" message ") != std::string::npos;
        if (plain) {
            // Four digits, a colon and a space fill positions 0 to 5, so the tag is at 6.
            char tag = l[6];
            // The tail must be 60 copies of this line's own tag; text mixed in from the other
            // thread would break it.
            EXPECT_EQ(l.substr(l.size() - 60), std::string(60, tag)) << l;
        } else {
            EXPECT_NE(l.find("ms] "), std::string::npos) << l;
            EXPECT_EQ(l.substr(l.size() - 17), " (_socket.cpp,77)") << l;
        }
        // Without its number each message is unique by tag and i, so a line written twice would
        // shrink the set.
        seen.insert(l.substr(5));
    }
    EXPECT_EQ(seen.size(), lines.size());
    // The header lines caused no notify, or this count would be higher.
    EXPECT_EQ(g_posts, 2 * kPerThread);
    EXPECT_EQ(g_badPosts, 0);
}

TEST_F(LogTest, NumbersWidenPast9999AndLongMessagesAreCut) {
    // Uses up numbers 0 to 10000, so the long message gets 10001. Four is a minimum width: 9999
    // fills it and 10000 takes a fifth character.
    for (int i = 0; i < 10001; ++i) authlink::g_log->Write("x");
    authlink::g_log->Write("%s", std::string(3000, 'm').c_str());
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 10002u);
    EXPECT_EQ(lines[0], "   0: x");
    EXPECT_EQ(lines[9999], "9999: x");
    EXPECT_EQ(lines[10000], "10000: x");
    // The cut applies to the message alone: 1023 of its 3000 characters stay, after the number.
    EXPECT_EQ(lines[10001], "10001: " + std::string(1023, 'm'));
}

TEST_F(LogTest, ANewInitEmptiesTheFileAndRestartsAtZero) {
    authlink::g_log->Write("one");
    authlink::g_log->Write("two");
    AuthLinkHostHooks hooks{&CountPost, nullptr, nullptr};
    // Same folder, so the same file: both earlier lines must be gone.
    ASSERT_EQ(authlink::g_app.Init("again", "Login.ini", hooks), 1);
    authlink::g_log->Write("three");
    EXPECT_EQ(Lines(), std::vector<std::string>{"   0: three"});
}

}  // namespace
