// Two programs in one world, the game server going down in the middle of a
// session, and the window closed on every screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "core/chat_lines.h"
#include "core/game_state.h"
#include "core/player.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/e2e/session/session.h"
#include "tests/support/support.h"
#include "ui/modal.h"

namespace {

using namespace session;

int Changed(const plat::Rgb8Image& a, const plat::Rgb8Image& b, const Box& box) {
    int n = 0;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) n += Pixel(a, x, y) != Pixel(b, x, y);
    return n;
}

// Pure white pixels in a box: the text of a speech bubble.
int White(const plat::Rgb8Image& image, const Box& box) {
    int n = 0;
    for (int y = std::max(0, box.y0); y <= std::min(image.height - 1, box.y1); ++y)
        for (int x = std::max(0, box.x0); x <= std::min(image.width - 1, box.x1); ++x)
            n += Pixel(image, x, y) == 0xFFFFFFu;
    return n;
}

// Where the speech bubble of a character on (x, y) shows, the own one on (ownX, ownY).
Box BubbleBox(int ownX, int ownY, int x, int y) {
    int sx, sy;
    CellPoint(ownX, ownY, x, y, &sx, &sy);
    return {sx - 60, sy - 95, sx + 60, sy - 60};
}

// test (바람검객, index 1, on (30, 32)) and guest (나그네, index 3, on (31, 33))
// in one world: each walks and says a line while the other looks on, by
// pictures taken every few seconds. b starts once a is in the world and
// acts at once; a acts hundreds of seconds of its clock later, while b
// still looks on; so the order holds in real time too.
TEST(TwoPrograms, EachSeesTheOtherWalkAndTalk) {
    Servers servers;
    const std::string folderB = testsupport::CopyDatakit();
    testsupport::Run("cp '" + servers.Folder() + "/Login.ini' '" + servers.Folder() +
                     "/Update.ini' '" + folderB + "/'");
    const std::string shots = servers.Folder() + "/";
    auto name = [&](char who, int t) { return shots + who + std::to_string(t) + ".png"; };

    Script a, b;
    IntoTheWorld(a, "test");
    IntoTheWorld(b, "guest");
    // b walks to (33, 33) at 40 s and says "from b" at 60 s.
    b.At(40000);
    b.ClickCell(31, 33, 33, 33);
    b.At(60000);
    b.Key(kEnter);
    b.Type("from b");
    b.Key(kEnter);
    // a looks until 396 s, walks to (28, 33) at 400 s and says "from a" at 420 s.
    std::vector<int> aTimes, bTimes;
    for (int t = 20000; t < 400000; t += 6000) aTimes.push_back(t);
    for (int t = 80000; t < 700000; t += 7000) bTimes.push_back(t);
    for (int t : aTimes) {
        a.At(t);
        a.Shot(name('a', t));
    }
    a.At(400000);
    a.ClickCell(30, 32, 28, 33);
    a.At(420000);
    a.Key(kEnter);
    a.Type("from a");
    a.Key(kEnter);
    a.At(450000);
    a.Line("close");
    for (int t : bTimes) {
        b.At(t);
        b.Shot(name('b', t));
    }
    b.At(700000);
    b.Line("close");

    Program pa = Start(servers.Folder(), "a", a);
    EXPECT_TRUE(servers.Game().WaitForLog("conn 1: 04 FE 2C", 60000));
    Program pb = Start(folderB, "b", b);
    Finish(&pa);
    Finish(&pb);
    EXPECT_EQ(pa.status, 0) << pa.err;
    EXPECT_EQ(pb.status, 0) << pb.err;

    // a, on (30, 32), saw b come to (33, 33) and its bubble there.
    plat::Rgb8Image first, image;
    ASSERT_TRUE(plat::ReadPng(name('a', aTimes[0]), &first));
    bool walked = false, said = false;
    for (int t : aTimes) {
        ASSERT_TRUE(plat::ReadPng(name('a', t), &image));
        walked |= Changed(first, image, CharacterBox(30, 32, 33, 33)) > 200;
        said |= White(image, BubbleBox(30, 32, 33, 33)) > 30;
    }
    EXPECT_TRUE(walked) << "a did not see b walk";
    EXPECT_TRUE(said) << "a did not see b's line";
    EXPECT_LT(White(first, BubbleBox(30, 32, 33, 33)), 5);
    // b, on (33, 33), saw a come to (28, 33) and its bubble there.
    ASSERT_TRUE(plat::ReadPng(name('b', bTimes[0]), &first));
    walked = said = false;
    for (int t : bTimes) {
        ASSERT_TRUE(plat::ReadPng(name('b', t), &image));
        walked |= Changed(first, image, CharacterBox(33, 33, 28, 33)) > 200;
        said |= White(image, BubbleBox(33, 33, 28, 33)) > 30;
    }
    EXPECT_TRUE(walked) << "b did not see a walk";
    EXPECT_TRUE(said) << "b did not see a's line";
    EXPECT_LT(White(first, BubbleBox(33, 33, 28, 33)), 5);
    // The server had b's walk and line before a's.
    const std::vector<std::string> log = servers.Game().Log();
    auto line = [&](const std::string& text) {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].find(text) != std::string::npos) return int(i);
        return -1;
    };
    const int walkB = line("02 FE 01 00 FE 21 00 21 00 FE"), chatB = line("66 72 6F 6D 20 62"),
              walkA = line("02 FE 01 00 FE 1C 00 21 00 FE"), chatA = line("66 72 6F 6D 20 61");
    EXPECT_GE(walkB, 0);
    EXPECT_GT(chatB, walkB);
    EXPECT_GT(walkA, chatB);
    EXPECT_GT(chatA, walkA);
}

// The program itself, in this process, against the servers: its state can
// be read when it has ended.
class InProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        oldDir_ = cwd;
    }
    void Enter(const std::string& folder) {
        testsupport::UseSettingsOf(folder);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        ResetMessageState();
        g_playPhase = 1;
        g_inWorld = 0;
    }
    void TearDown() override {
        plat::Shutdown();
        ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    }
    std::string oldDir_;
};

// The game server goes down while the player is in the world: the receive
// thread posts "Disconnected from Server" for the chat window and the
// program ends cleanly with its failure status (the loop ends right after,
// so the line may never be drawn: it is read from the program's state).
TEST_F(InProcess, TheGameServerGoingDownEndsTheSessionCleanly) {
    Servers servers;
    ASSERT_NO_FATAL_FAILURE(Enter(servers.Folder()));
    Script s;
    IntoTheWorld(s, "test");
    // Long after the server went down; the program must end before.
    s.At(3600000);
    s.Line("close");
    const std::string path = servers.Folder() + "/input.txt";
    testsupport::WriteBytes(path, s.Text());
    ASSERT_TRUE(plat::headless::LoadInputScript(path));
    std::thread stopper([&] {
        if (servers.Game().WaitForLog("keepalive reply", 60000)) servers.StopGame();
    });
    ::testing::internal::CaptureStderr();
    const int result = RunStartup();
    stopper.join();
    // A failure: the status says so, and one line says what failed.
    EXPECT_EQ(result, kExitFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "velmora: the game server closed the connection\n");
    EXPECT_EQ(g_playPhase.load(), 2);
    EXPECT_FALSE(ReceiveThreadRunning());
    EXPECT_FALSE(GameSocketOpen());
    // The line the receive thread handed over for chat line 0.
    if (std::strcmp(g_chatLines[0], kDisconnectedLine) != 0) EXPECT_TRUE(TakePostedChatLine());
    EXPECT_STREQ(g_chatLines[0], kDisconnectedLine);
    EXPECT_GT(plat::headless::ScriptEventsLeft(), 0u);  // it did not wait for the close
}

// The window closed on every screen ends the program with status 0.
TEST(ClosingTheWindow, EndsTheProgramOnEveryScreen) {
    struct Case {
        const char* screen;
        std::function<void(Script&)> script;
        const char* serverSaw;  // the last line the game server logged, or ""
    };
    const Case cases[] = {
        {"the loading screen", [](Script& s) { s.At(1); }, ""},
        {"the login screen", [](Script& s) { s.At(3000); }, ""},
        {"the selection", [](Script& s) { SignIn(s, "test"); }, "closed by the client"},
        {"the creation",
         [](Script& s) {
             SignIn(s, "test");
             s.DoubleClick(120, 300);
             s.Wait(3000);
         },
         "closed by the client"},
        {"the world",
         [](Script& s) {
             IntoTheWorld(s, "test");
             s.Wait(3000);
         },
         "closed by the client"},
        {"the world with the main menu open",
         [](Script& s) {
             IntoTheWorld(s, "test");
             s.Wait(1000);
             s.Key(kEsc);
             s.Wait(1000);
         },
         "closed by the client"},
        {"the selection after leaving the world",
         [](Script& s) {
             IntoTheWorld(s, "test");
             s.Wait(1000);
             s.Key(kEsc);
             s.Wait(500);
             s.Click(320, 86);
             s.Wait(6000);
         },
         "leave 0"},
        {"the world minimised",
         [](Script& s) {
             IntoTheWorld(s, "test");
             s.Wait(1000);
             s.Line("minimise");
             s.Wait(5000);
         },
         "closed by the client"},
    };
    for (const Case& c : cases) {
        Servers servers;
        Script s;
        c.script(s);
        s.Line("close");
        Program run = Start(servers.Folder(), "close", s);
        Finish(&run, 120);
        EXPECT_EQ(run.status, 0) << c.screen << "\n" << run.err;
        if (*c.serverSaw) EXPECT_TRUE(servers.Game().WaitForLog(c.serverSaw)) << c.screen;
    }
}

}  // namespace
