// The character selection on the headless back end with input scripts,
// against the game server peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/player.h"
#include "core/tables.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/sprite.h"
#include "net/game_socket.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/window.h"
#include "screens/char_select.h"
#include "screens/world_entry.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/support.h"
#include "ui/input_state.h"
#include "ui/modal.h"

namespace {

using screentest::Half;
using screentest::Keys;

constexpr int kSheet = 9 * 256 + 7;

u16 At(const std::vector<u16>& f, int x, int y) {
    return f.size() == 640u * 480u ? f[y * 640 + x] : 0;
}

// A pixel of a sheet frame as drawn at (0, 0) over black.
u16 SheetPixel(int anim, int frame, int x, int y) {
    return At(screentest::Drawn(std::vector<u16>(640 * 480, 0), kSheet, anim, frame, 0, 0), x, y);
}

int CountColour(const std::vector<u16>& f, int x0, int y0, int x1, int y1, u16 colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += At(f, x, y) == colour;
    return n;
}

int CountLog(const nettest::GameServer& g, const std::string& text) {
    int n = 0;
    for (const std::string& l : g.Log()) n += l.find(text) != std::string::npos;
    return n;
}

// Slot centres and the buttons.
// Closes the main window when the screen under test has not come back
// within a minute of real time, so that a script without a close cannot
// hang the test; Fired() tells that it had to.
class Watchdog {
  public:
    Watchdog() {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::seconds(60), [this] { return stop_; })) {
                fired_ = true;
                plat::PostMessage(g_hwnd, plat::kMsgClose, 0, 0);
            }
        });
    }
    ~Watchdog() { Stop(); }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        done_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    bool Fired() {
        Stop();
        return fired_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool stop_ = false, fired_ = false;
    std::thread thread_;
};

// The server log's index of the first line holding text, -1 when none.
int LogIndex(const nettest::GameServer& g, const std::string& text) {
    const std::vector<std::string> log = g.Log();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// Whether the class figures on a creation screen's shot are the server's
// (class 0: 12, 8, 10, 6) or the zeros of a reply that did not come: the
// first and third figures' tens digit "1" in the middle cell at x 121.
bool FiguresShown(const std::string& shot) {
    plat::Rgb8Image png;
    if (!plat::ReadPng(shot, &png) || png.width != 640) return false;
    int black = 0;
    for (int y0 : {319, 367})
        for (int y = y0; y < y0 + 12; ++y)
            for (int x = 121; x < 127; ++x) {
                const u8* p = &png.rgb[(y * 640 + x) * 3];
                black += p[0] + p[1] + p[2] == 0;
            }
    return black > 0;
}

constexpr int kSlotX[4] = {120, 400, 120, 400};
constexpr int kSlotY[4] = {150, 150, 320, 320};
constexpr int kDeleteX = 320, kDeleteY = 341, kStartX = 320, kStartY = 373, kExitX = 320,
              kExitY = 409;

class CharSelectTest : public screentest::ScreenTest {
  protected:
    void Enter(const std::vector<std::string>& switches = {}, const std::string& accounts = "") {
        StartGameServer(switches, accounts);
        ASSERT_EQ(GameLogin(), 99);
    }
    i32 Run(const Keys& keys, int closeAt = 120000) {
        Script(keys.Text() + "at " + std::to_string(closeAt) + " close\n");
        return EnterCharacterSelection();
    }
    // Runs the selection with the script alone: nothing closes the window
    // but the watchdog. *leftAt: virtual ms from the script's start to the
    // screen's end.
    i32 RunWithoutClose(const Keys& keys, bool* watchdogFired, u32* leftAt) {
        Script(keys.Text());
        const u32 start = plat::TimeGetTime();
        Watchdog watchdog;
        const i32 r = EnterCharacterSelection();
        *leftAt = plat::TimeGetTime() - start;
        *watchdogFired = watchdog.Fired();
        return r;
    }
    // Opens the creation on the empty slot 2 while the class figures' reply
    // is missing (never sent, or sent only after its wait), creates
    // "newbie" and starts with it: the create reply and the world entry are
    // each read as their own.
    void CreateAfterMissingFigures(const std::vector<std::string>& switches, bool late) {
        Enter(switches);
        Keys k = DoubleClick(Keys(), kSlotX[2], kSlotY[2]);
        k.Wait(15500);                    // the creation screen's wait for the figures
        if (late) k.Raw("settle 15000");  // real time in which the late figures come
        k.Raw("shot " + kit_ + "/figures.png").Wait(100);
        k.Type("newbie").Key(plat::kVkReturn).Wait(500);
        k = DoubleClick(k, kSlotX[2], kSlotY[2]);
        EXPECT_EQ(Run(k, 300000), 1);
        // The figures were not read: the screen showed the zeros.
        EXPECT_FALSE(FiguresShown(kit_ + "/figures.png"));
        EXPECT_EQ(CountLog(*game_, "| create"), 1);
        EXPECT_EQ(CountLog(*game_, "create class 0 name newbie result 2"), 1);
        EXPECT_EQ(CountLog(*game_, "| list"), 2);  // at the start and after the creation
        // The world was entered with the new character.
        const int start = LogIndex(*game_, "start slot 2 index ");
        ASSERT_GE(start, 0);
        const std::string line = game_->Log()[start];
        const int index = std::atoi(line.c_str() + line.find(" index ") + 7);
        EXPECT_GT(index, 3);  // not one of the accounts' characters
        EXPECT_EQ(g_myCharIndex, index);
        EXPECT_STREQ(g_myName, "newbie");
        EXPECT_STREQ(g_characters[index].name, "newbie");
        EXPECT_EQ(g_characters[index].active, 1);
    }
    static Keys DoubleClick(Keys k, int x, int y) {
        k.Press(x, y).Release(x, y).Press(x, y).Release(x, y);
        return k;
    }
};

TEST_F(CharSelectTest, TheListDrawnWithTheSelectedSlot) {
    Enter();
    Keys k;
    k.Click(kSlotX[0], kSlotY[0]).Wait(400).Click(639, 479);
    EXPECT_EQ(Run(k), 0);
    const std::vector<u16> f = Frame();
    // Slot 0 selected: its portrait as it is; slot 1's darkened; the two
    // empty slots show the empty picture half over the slot frame.
    const int px = 30, py = 60;  // a point inside every portrait
    EXPECT_EQ(At(f, 78 + 8 + px, 80 + 9 + py), SheetPixel(6, 0, px, py));
    EXPECT_EQ(At(f, 352 + 8 + px, 80 + 9 + py), Half(SheetPixel(6, 2, px, py), 0));
    EXPECT_EQ(At(f, 78 + 8 + px, 253 + 9 + py),
              Half(SheetPixel(6, 4, px, py), SheetPixel(5, 0, 8 + px, 9 + py)));
    // The name right-aligned on x + 194: "바람검객" is 8 bytes, from 224.
    EXPECT_GT(CountColour(f, 224, 124, 272, 136, 0xEEEE), 10);
    EXPECT_EQ(CountColour(f, 272, 124, 290, 136, 0xEEEE), 0);
    EXPECT_EQ(CountColour(f, 170, 124, 224, 136, 0xEEEE), 0);
    // The first figure (level 12) in blue in its four cells at x + 168.
    EXPECT_GT(CountColour(f, 78 + 168 + 12, 105, 78 + 168 + 24, 117, 0x001F), 5);
    EXPECT_EQ(CountColour(f, 78 + 168, 105, 78 + 168 + 12, 117, 0x001F), 0);
    ExpectGolden("select_list");
}

TEST_F(CharSelectTest, TheBottomRowBeginsAtY246) {
    Enter();
    Keys k;
    // Presses 400 ms apart: closer ones would count as double clicks.
    k.Click(kStartX, kStartY).Wait(400);    // nothing selected: no sound
    k.Click(kSlotX[0], 246).Wait(400);      // slot 2, empty
    k.Click(kStartX, kStartY).Wait(400);    // start sound, nothing sent
    k.Click(kSlotX[1], 245).Wait(400);      // slot 1 (top row)
    k.Click(kDeleteX, kDeleteY).Wait(400);  // asks: the box takes the next press
    k.Click(360, 259).Wait(400);            // "취 소"
    k.Click(kSlotX[0], 300).Wait(400);      // slot 2 again: delete asks nothing
    k.Click(kDeleteX, kDeleteY).Wait(400);
    k.Click(200, 200).Wait(400);  // between the columns: no change
    k.Click(kExitX, kExitY);
    EXPECT_EQ(Run(k), 0);
    EXPECT_EQ(Logged("sound play 87 ").size(), 1u);
    EXPECT_EQ(CountLog(*game_, "start slot"), 0);
    EXPECT_EQ(CountLog(*game_, "delete slot"), 0);
}

TEST_F(CharSelectTest, DoubleClickOnAnEmptySlotOpensTheCreation) {
    Enter();
    Keys k = DoubleClick(Keys(), kSlotX[2], kSlotY[2]);
    k.Wait(400).Click(550, 411).Wait(400);  // Back on the creation screen
    k.Click(kExitX, kExitY);
    EXPECT_EQ(Run(k), 0);
    EXPECT_EQ(Logged("sound play 86 ").size(), 1u);  // the choice
    EXPECT_EQ(Logged("sound play 85 ").size(), 1u);  // Back
    EXPECT_EQ(CountLog(*game_, "| figures"), 1);
    EXPECT_EQ(CountLog(*game_, "| list"), 1);  // none after Back
}

TEST_F(CharSelectTest, DeleteThenTheRedrawnList) {
    Enter();
    Keys k;
    k.Click(kDeleteX, kDeleteY).Wait(400);  // nothing selected: nothing asked
    k.Click(kSlotX[0], kSlotY[0]).Wait(400).Click(kDeleteX, kDeleteY).Wait(400);
    k.Raw("shot " + kit_ + "/confirm.png").Wait(50);
    k.Click(270, 259).Wait(400);  // "확 인"
    k.Click(639, 479);
    EXPECT_EQ(Run(k), 0);
    EXPECT_EQ(CountLog(*game_, "delete slot 0"), 1);
    const std::vector<u16> f = Frame();
    // Slot 0 now holds the second character (portrait 2, selected: plain);
    // slot 1 is empty.
    const int px = 30, py = 60;
    EXPECT_EQ(At(f, 78 + 8 + px, 80 + 9 + py), SheetPixel(6, 2, px, py));
    EXPECT_EQ(At(f, 352 + 8 + px, 80 + 9 + py),
              Half(SheetPixel(6, 4, px, py), SheetPixel(5, 0, 8 + px, 9 + py)));
    ExpectGolden("select_after_delete");
}

TEST_F(CharSelectTest, TheListInTwoPartsATwelveByteNameAndABadPortrait) {
    const std::string accounts =
        "account 1001 test\n"
        "character index=1 name=가나다라마바 class=0 level=5 portrait=9\n";
    Enter({"--on", "1", "--pieces", "2", "--gap", "60"}, accounts);
    Keys k;
    k.Wait(300).Click(639, 479);
    EXPECT_EQ(Run(k), 0);
    const std::vector<u16> f = Frame();
    // Twelve bytes drawn whole from x + 194 - 72.
    EXPECT_GT(CountColour(f, 200, 124, 212, 136, 0xEEEE), 5);
    EXPECT_GT(CountColour(f, 260, 124, 272, 136, 0xEEEE), 5);
    // A portrait the animation does not hold draws nothing over the frame.
    const int px = 30, py = 60;
    EXPECT_EQ(At(f, 78 + 8 + px, 80 + 9 + py), SheetPixel(5, 0, 8 + px, 9 + py));
    // One character: slot 1 empty.
    EXPECT_EQ(At(f, 352 + 8 + px, 80 + 9 + py),
              Half(SheetPixel(6, 4, px, py), SheetPixel(5, 0, 8 + px, 9 + py)));
}

TEST_F(CharSelectTest, StartingEntersTheWorldOnce) {
    Enter();
    Keys k = DoubleClick(Keys(), kSlotX[0], kSlotY[0]);
    k.Wait(20).Click(kStartX, kStartY).Click(kStartX, kStartY);
    EXPECT_EQ(Run(k), 1);
    EXPECT_EQ(CountLog(*game_, "start slot 0 index 1 nearby 2"), 1);
    EXPECT_EQ(Logged("sound play 87 ").size(), 1u);
    EXPECT_EQ(g_myCharIndex, 1);
    EXPECT_EQ(g_characters[10].active, 1);
    EXPECT_EQ(g_characters[11].active, 1);
    EXPECT_EQ(g_fadeAlpha.load(), 255);
}

TEST_F(CharSelectTest, AFailedWorldEntryIsTraced) {
    Enter({"--on", "4", "--silent"});
    Keys k = DoubleClick(Keys(), kSlotX[0], kSlotY[0]);
    EXPECT_EQ(Run(k), 0);
    std::vector<u8> want = {'0'};
    const std::string text = "세팅실패";
    want.insert(want.end(), text.begin(), text.end());
    want.insert(want.end(), {0x0D, 0x0A, 0x0D});
    EXPECT_EQ(testsupport::ReadBytes(kit_ + "/check.txt"), want);
}

TEST_F(CharSelectTest, AServerThatDropsInAReplyEndsTheScreenAtOnce) {
    Enter({"--on", "5", "--close-in-reply"});
    Keys k;
    k.Click(kSlotX[0], kSlotY[0]).Wait(400).Click(kDeleteX, kDeleteY).Wait(400);
    k.Click(270, 259);
    const u32 start = plat::TimeGetTime();
    EXPECT_EQ(Run(k), 0);
    // The lobby read saw the close: no wait for the 15-second time-out (on
    // the virtual clock, which the wait counts on).
    EXPECT_LT(plat::TimeGetTime() - start, 5000u);
    EXPECT_EQ(g_connectionAlive.load(), 0);
}

TEST_F(CharSelectTest, TheTwoWaysOutWithoutAClose) {
    // The exit button and a release on the bottom-right pixel end the
    // screen by themselves; the near misses do not, and the exit button
    // clicked later ends it then.
    struct Case {
        const char* what;
        Keys keys;
        u32 notBefore;
    };
    const Case cases[] = {
        {"the exit button", Keys().Click(kExitX, kExitY), 0},
        {"the bottom-right pixel", Keys().Click(639, 479), 0},
        {"one pixel left of it", Keys().Click(638, 479).Wait(2000).Click(kExitX, kExitY), 2000},
        {"one pixel above it", Keys().Click(639, 478).Wait(2000).Click(kExitX, kExitY), 2000},
        {"exit pressed, released beside it",
         Keys().Press(kExitX, kExitY).Release(345, kExitY).Wait(2000).Click(kExitX, kExitY), 2000},
    };
    Enter();
    for (const Case& c : cases) {
        // The last case's release and pointer are not this one's.
        g_leftButtonUp = 0;
        plat::headless::PushMouseMove(5, 5);
        bool fired = false;
        u32 leftAt = 0;
        EXPECT_EQ(RunWithoutClose(c.keys, &fired, &leftAt), 0) << c.what;
        EXPECT_FALSE(fired) << c.what;
        EXPECT_FALSE(MainWindowGone()) << c.what;
        EXPECT_GE(leftAt, c.notBefore) << c.what;
        EXPECT_LT(leftAt, c.notBefore + 1000) << c.what;
        EXPECT_EQ(g_connectionAlive.load(), 1) << c.what;
        if (fired || MainWindowGone()) break;
    }
}

TEST_F(CharSelectTest, AListSentAByteEvery300MsFailsAfterOneWait) {
    // 136 bytes at 300 ms each would take 41 s; the one wait of 15 s for
    // the whole reply ends the selection before any of it is drawn.
    Enter({"--on", "1", "--bytewise", "--gap", "300"});
    const u64 presented = plat::headless::PresentCount();
    const long long realStart = nettest::RealMs();
    bool fired = false;
    u32 leftAt = 0;
    EXPECT_EQ(RunWithoutClose(Keys(), &fired, &leftAt), 0);
    EXPECT_FALSE(fired);
    EXPECT_GE(leftAt, 15000u);
    EXPECT_LT(leftAt, 16000u);
    EXPECT_LT(nettest::RealMs() - realStart, 30000);
    EXPECT_EQ(plat::headless::PresentCount(), presented);
    EXPECT_EQ(g_connectionAlive.load(), 1);  // a time-out, not a close
}

TEST_F(CharSelectTest, FiguresNeverAnsweredThenANameCreatedAndStarted) {
    CreateAfterMissingFigures({"--on", "2", "--silent"}, false);
    EXPECT_GE(LogIndex(*game_, "reply withheld (16 bytes)"), 0);
}

TEST_F(CharSelectTest, FiguresAnsweredAfterTheirWaitThenANameCreatedAndStarted) {
    // The figures come 10 s (real) after their request: after the wait,
    // which counts 15 s on the virtual clock in a few real seconds, and
    // before the creation, which follows a real pause of 15 s.
    CreateAfterMissingFigures({"--on", "2", "--delay", "10000"}, true);
    const int figures = LogIndex(*game_, "| figures");
    const int sent = LogIndex(*game_, "reply sent after 10000 ms (16 bytes)");
    const int create = LogIndex(*game_, "| create");
    EXPECT_GE(figures, 0);
    EXPECT_GT(sent, figures);
    EXPECT_GT(create, sent);
}

TEST(CharacterList, CountsAndNames) {
    u8 b[kCharacterListSize] = {};
    auto put32 = [&](int at, u32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
    };
    put32(0, 123456789);
    std::memset(b + 8 + 4, 'x', 12);  // a name of 12 bytes, no terminator
    b[8 + 18] = 3;
    struct Case {
        i32 count;
        i32 want;
    } cases[] = {{-3, 0}, {0, 0}, {2, 2}, {4, 4}, {9, 4}};
    for (const Case& c : cases) {
        put32(4, static_cast<u32>(c.count));
        CharacterList list{};
        ASSERT_TRUE(ParseCharacterList(b, &list));
        EXPECT_EQ(list.count, c.want) << c.count;
        EXPECT_EQ(std::strlen(list.slots[0].name), 12u);
        EXPECT_EQ(list.slots[0].portrait, 3);
    }
    CharacterList kept{};
    kept.count = 3;
    put32(0, 123456788);
    EXPECT_FALSE(ParseCharacterList(b, &kept));
    EXPECT_EQ(kept.count, 3);
}

}  // namespace
