/*
 * Drives the headless window: its creation and end, the message queue, sends between threads, key
 * and mouse state, and the cursor. Input is pushed through the headless calls, and Drain takes the
 * resulting messages and dispatches them. The fixture's procedure records each call in Calls(),
 * then passes it to Handler() or, when none is set, to DefWindowProc. Both are shared between
 * tests, so a test without the fixture resets what it uses and calls Shutdown itself. The queue
 * belongs to the thread that set up the window; other threads may only post or send to it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/platform/window_fixture.h"

using namespace plat;
using wintest::Calls;
using wintest::Drain;
using wintest::Handler;
using wintest::HeadlessWindow;

namespace {

// Keeps only the message codes, so a whole sequence can be compared in one check.
std::vector<u32> MessagesOf(const std::vector<Message>& ms) {
    std::vector<u32> out;
    for (const Message& m : ms) out.push_back(m.message);
    return out;
}

}  // namespace

TEST(WindowCreate, CreateReachesTheProcedureBeforeReturning) {
    Calls().clear();
    ASSERT_TRUE(InitWith(Backend::Headless));
    WindowId w = CreateMainWindow("t", wintest::Proc);
    ASSERT_NE(w, 0);
    // No message has been pumped yet, so this one call must have come from inside
    // CreateMainWindow.
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].message, kMsgCreate);
    EXPECT_EQ(Calls()[0].window, w);
    EXPECT_EQ(Calls()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(MainWindow(), w);
    EXPECT_TRUE(WindowExists(w));
    // One main window only.
    EXPECT_EQ(CreateMainWindow("again", wintest::Proc), 0);
    Shutdown();
}

TEST(WindowCreate, ProcedureRefusingCreateFailsTheWindow) {
    ASSERT_TRUE(InitWith(Backend::Headless));
    // Returning -1 for the create message refuses the window; no id may then be left behind in
    // MainWindow.
    Handler() = [](WindowId, u32 m, WParam, LParam) -> LResult { return m == kMsgCreate ? -1 : 0; };
    EXPECT_EQ(CreateMainWindow("t", wintest::Proc), 0);
    EXPECT_EQ(MainWindow(), 0);
    // The handler would otherwise outlive this test and answer for later windows.
    Handler() = nullptr;
    Shutdown();
}

TEST(WindowCreate, NoWindowWithoutBackend) {
    // Makes sure no back end is left running, whatever ran before.
    Shutdown();
    EXPECT_EQ(CreateMainWindow("t", wintest::Proc), 0);
}

TEST_F(HeadlessWindow, CloseMayBeRefused) {
    // Returning 0 without calling DefWindowProc swallows the close, and the window stays.
    Handler() = [](WindowId, u32 m, WParam, LParam) -> LResult { return 0; };
    headless::PushClose();
    Drain();
    EXPECT_TRUE(WindowExists(window));
    ASSERT_FALSE(Calls().empty());
    // The create message is already recorded by SetUp, so the last call is the one to check.
    EXPECT_EQ(Calls().back().message, kMsgClose);
}

TEST_F(HeadlessWindow, DefaultCloseDestroysThenQuitEndsTheLoop) {
    Handler() = [](WindowId w, u32 m, WParam wp, LParam lp) -> LResult {
        if (m == kMsgDestroy) {
            PostQuitMessage(7);
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    headless::PushClose();
    Message m;
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, kMsgClose);
    // One dispatch runs the whole chain: DefWindowProc destroys the window on close, the destroy
    // message reaches the handler, and the handler posts quit with code 7.
    DispatchMessage(m);
    EXPECT_FALSE(WindowExists(window));
    EXPECT_EQ(MainWindow(), 0);
    EXPECT_EQ(Calls().back().message, kMsgDestroy);
    // Quit is still delivered although the window is gone; GetMessage returns 0 for it and carries
    // the code in wParam.
    EXPECT_EQ(GetMessage(&m), 0);
    EXPECT_EQ(m.message, kMsgQuit);
    EXPECT_EQ(m.wParam, 7u);
    // Posting to the destroyed window is refused.
    EXPECT_FALSE(PostMessage(window, kMsgUser, 0, 0));
}

TEST_F(HeadlessWindow, QuitComesAfterQueuedMessages) {
    // Quit is posted first but held back until the queue is empty, so the later message is taken
    // before it. It is delivered once, after which nothing is left to peek.
    PostQuitMessage(3);
    PostMessage(window, kMsgUser + 1, 0, 0);
    Message m;
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, kMsgUser + 1);
    EXPECT_EQ(GetMessage(&m), 0);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(HeadlessWindow, PeekWithoutRemovingLeavesTheMessage) {
    Message m;
    EXPECT_FALSE(PeekMessage(&m, false));
    PostMessage(window, kMsgUser, 5, 6);
    // Peeking with false leaves the message queued, so the next peek finds it again and takes it.
    ASSERT_TRUE(PeekMessage(&m, false));
    EXPECT_EQ(m.message, kMsgUser);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(m.lParam, 6);
    EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(HeadlessWindow, PostFromAnotherThreadWakesGetAndWait) {
    std::thread t([&] {
        // The delay gives this thread time to be blocked in WaitMessage before the post arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_TRUE(PostMessage(window, kMsgUser + 2, 1, 2));
    });
    WaitMessage();
    Message m;
    ASSERT_TRUE(PeekMessage(&m, false));
    EXPECT_EQ(m.message, kMsgUser + 2);
    t.join();
    std::thread t2([&] { PostMessage(window, kMsgUser + 3, 0, 0); });
    // The first message was only peeked at, so this call takes it, and the next one waits for the
    // second thread's message.
    ASSERT_EQ(GetMessage(&m), 1);
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, kMsgUser + 3);
    t2.join();
}

TEST_F(HeadlessWindow, OtherThreadsSeeNoQueue) {
    // Something must be queued, or the other thread's failed peek would prove nothing.
    PostMessage(window, kMsgUser, 0, 0);
    std::thread t([] {
        Message m;
        EXPECT_FALSE(PeekMessage(&m, true));
        // -1 reports an error, distinct from the 0 that means quit.
        EXPECT_EQ(GetMessage(&m), -1);
        WaitMessage();  // returns at once
    });
    t.join();
    Message m;
    EXPECT_TRUE(PeekMessage(&m, true));
}

TEST_F(HeadlessWindow, SendFromAnotherThreadRunsOnTheQueueThread) {
    Handler() = [](WindowId, u32 m, WParam wp, LParam) -> LResult {
        return m == kMsgUser ? static_cast<LResult>(wp * 2) : 0;
    };
    // Zero means no answer yet; the loop can end because the expected result, 21 * 2, is not zero.
    std::atomic<LResult> got{0};
    std::thread t([&] { got = SendMessage(window, kMsgUser, 21, 0); });
    Message m;
    // The send is handled inside the wait; nothing is queued for it.
    while (got == 0) {
        // The sender stays blocked until this thread answers, so the peek is repeated until the
        // result arrives.
        PeekMessage(&m, true);
        std::this_thread::yield();
    }
    t.join();
    EXPECT_EQ(got, 42);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back().thread, std::this_thread::get_id());
}

TEST_F(HeadlessWindow, SendToAWindowThatGoesAwayReturns) {
    Handler() = [](WindowId, u32, WParam, LParam) -> LResult { return 0; };
    std::atomic<bool> done{false};
    std::thread t([&] {
        SendMessage(window, kMsgUser, 1, 0);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This thread never pumps messages, so only the destruction can release the sender; if it did
    // not, join would hang.
    DestroyWindow(window);
    t.join();
    EXPECT_TRUE(done);
}

TEST_F(HeadlessWindow, SizeRestoredOnceTheDisplayIsUp) {
    headless::PushMinimise();  // before the display: nothing to report
    EXPECT_TRUE(Drain().empty());
    ASSERT_TRUE(DisplayOpen(window));
    auto ms = Drain();
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].message, kMsgSize);
    EXPECT_EQ(ms[0].wParam, kSizeRestored);
    // The size message packs width and height into lParam, read back as x and y.
    EXPECT_EQ(PointX(ms[0].lParam), 640);
    EXPECT_EQ(PointY(ms[0].lParam), 480);
}

TEST_F(HeadlessWindow, MinimiseAndRestoreAreReportedOncePerChange) {
    OpenDisplay();
    // Each state is pushed twice, but only the two real changes may produce a message.
    headless::PushMinimise();
    headless::PushMinimise();
    headless::PushRestore();
    headless::PushRestore();
    auto ms = Drain();
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].message, kMsgSize);
    EXPECT_EQ(ms[0].wParam, kSizeMinimized);
    EXPECT_EQ(ms[1].wParam, kSizeRestored);
}

TEST_F(HeadlessWindow, FocusLossReleasesHeldButtonsAndMinimises) {
    OpenDisplay();
    // The third argument selects the right button, the fourth says whether it is pressed.
    headless::PushMouseButton(10, 20, false, true);
    headless::PushMouseButton(30, 40, true, true);
    Drain();
    // A held key sets the top bit of the 16-bit state, which makes it negative.
    EXPECT_LT(GetKeyState(kVkLButton), 0);
    EXPECT_LT(GetKeyState(kVkRButton), 0);
    headless::PushFocusLost();
    auto ms = Drain();
    EXPECT_EQ(MessagesOf(ms), (std::vector<u32>{kMsgLButtonUp, kMsgRButtonUp, kMsgSize}));
    EXPECT_EQ(ms[2].wParam, kSizeMinimized);
    // The releases carry the last mouse position, from the right press at 30, not the 10 where the
    // left button went down.
    EXPECT_EQ(PointX(ms[0].lParam), 30);
    EXPECT_EQ(GetKeyState(kVkLButton), 0);
    EXPECT_EQ(GetKeyState(kVkRButton), 0);
    // With nothing held, only the minimise (and here not even that: already).
    headless::PushFocusLost();
    EXPECT_TRUE(Drain().empty());
}

TEST_F(HeadlessWindow, KeyDownRepeatAndUpCarryTheirBits) {
    headless::PushKey('A', true);
    // The third argument marks an auto-repeat.
    headless::PushKey('A', true, true);
    headless::PushKey('A', false);
    auto ms = Drain();
    ASSERT_EQ(MessagesOf(ms), (std::vector<u32>{kMsgKeyDown, kMsgKeyDown, kMsgKeyUp}));
    for (const Message& m : ms) EXPECT_EQ(m.wParam, static_cast<WParam>('A'));
    auto bit = [](const Message& m, int b) { return (static_cast<u64>(m.lParam) >> b) & 1; };
    // Bit 30 tells that the key was already down, which separates a repeat from a first press; bit
    // 31 marks a release.
    EXPECT_EQ(bit(ms[0], 30), 0u);
    EXPECT_EQ(bit(ms[1], 30), 1u);
    EXPECT_EQ(bit(ms[2], 31), 1u);
    EXPECT_EQ(ms[0].lParam & 0xFFFF, 1);  // repeat count
}

TEST_F(HeadlessWindow, KeyStateFollowsDispatchNotPosting) {
    headless::PushKey(kVkControl, true);
    u8 keys[256];
    GetKeyboardState(keys);
    EXPECT_EQ(keys[kVkControl] & 0x80, 0);  // queued, not yet dispatched
    Message m;
    ASSERT_TRUE(PeekMessage(&m, true));
    DispatchMessage(m);
    GetKeyboardState(keys);
    EXPECT_EQ(keys[kVkControl] & 0x80, 0x80);
    EXPECT_LT(GetKeyState(kVkControl), 0);
    headless::PushKey(kVkControl, false);
    Drain();
    // Masks out the toggle bit, which shares this value with the held bit.
    EXPECT_EQ(GetKeyState(kVkControl) & 0x8000, 0);
}

TEST_F(HeadlessWindow, CapsLockToggles) {
    EXPECT_EQ(GetKeyState(kVkCapital), 0);
    headless::PushKey(kVkCapital, true);
    headless::PushKey(kVkCapital, true, true);  // a repeat does not toggle
    Drain();
    // The low bit is the toggle and the sign is the held state, so while the key is down both are
    // set.
    EXPECT_EQ(GetKeyState(kVkCapital) & 1, 1);
    EXPECT_LT(GetKeyState(kVkCapital), 0);
    headless::PushKey(kVkCapital, false);
    Drain();
    EXPECT_EQ(GetKeyState(kVkCapital), 1);  // toggled on, not held
    // The second full press switches the toggle back off.
    headless::PushKey(kVkCapital, true);
    headless::PushKey(kVkCapital, false);
    Drain();
    EXPECT_EQ(GetKeyState(kVkCapital), 0);
    headless::SetCapsLock(true);
    // Setting the lock directly takes effect at once, with no message to dispatch.
    EXPECT_EQ(GetKeyState(kVkCapital), 1);
}

TEST_F(HeadlessWindow, AltKeysAreSystemKeysAndAltF4IsCommand1001) {
    headless::PushSysKey(kVkMenu, true, true);
    headless::PushSysKey(kVkF4, true, true);
    // F10 is a system key even without Alt, which the last argument says is not held.
    headless::PushSysKey(kVkF10, true, false);
    Message m;
    std::vector<Message> got;
    std::vector<bool> translated;
    while (PeekMessage(&m, true)) {
        got.push_back(m);
        // Drain cannot be used here: each message must be offered to TranslateAccelerator first,
        // and one it translates must not be dispatched as well.
        bool t = TranslateAccelerator(m);
        translated.push_back(t);
        if (!t) DispatchMessage(m);
    }
    ASSERT_EQ(MessagesOf(got), (std::vector<u32>{kMsgSysKeyDown, kMsgSysKeyDown, kMsgSysKeyDown}));
    EXPECT_EQ(translated, (std::vector<bool>{false, true, false}));
    bool command = false;
    // The translated Alt+F4 reaches the procedure as a command message.
    for (const auto& c : Calls())
        if (c.message == kMsgCommand && c.wParam == kCmdAltF4) command = true;
    EXPECT_TRUE(command);
    for (const auto& c : Calls()) EXPECT_NE(c.message, kMsgKeyDown);
    // F4 without Alt is an ordinary key.
    headless::PushKey(kVkF4, true);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, kMsgKeyDown);
    EXPECT_FALSE(TranslateAccelerator(m));
}

TEST_F(HeadlessWindow, MouseMessagesInLogicalPixels) {
    headless::PushMouseMove(100, 200);
    headless::PushMouseButton(101, 201, false, true);
    headless::PushMouseButton(101, 201, false, false);
    // The fifth argument marks a double click, which replaces the button-down message instead of
    // following it.
    headless::PushMouseButton(101, 201, false, true, true);
    headless::PushMouseButton(101, 201, false, false);
    headless::PushMouseButton(5, 6, true, true);
    headless::PushMouseButton(5, 6, true, true, true);
    headless::PushMouseButton(5, 6, true, false);
    auto ms = Drain();
    EXPECT_EQ(MessagesOf(ms),
              (std::vector<u32>{kMsgMouseMove, kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDblClk,
                                kMsgLButtonUp, kMsgRButtonDown, kMsgRButtonDblClk, kMsgRButtonUp}));
    EXPECT_EQ(PointX(ms[0].lParam), 100);
    EXPECT_EQ(PointY(ms[0].lParam), 200);
    EXPECT_EQ(ms[1].wParam & 1, 1u);  // left button flag while it is down
    int x, y;
    GetCursorPos(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST_F(HeadlessWindow, OnlyTheLatestMoveWaits) {
    // Moves still waiting in the queue are merged, so three pushes leave one message with the last
    // position.
    headless::PushMouseMove(1, 1);
    headless::PushMouseMove(2, 2);
    headless::PushMouseMove(3, 3);
    auto ms = Drain();
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(PointX(ms[0].lParam), 3);
}

// A pushed position and where it must end up; the display is 640 by 480, so the last pixel is 639,
// 479.
struct ClampCase {
    int x, y, wantX, wantY;
};

TEST_F(HeadlessWindow, CursorPositionIsClamped) {
    const ClampCase cases[] = {
        {-5, -7, 0, 0},       {0, 0, 0, 0},        {639, 479, 639, 479},
        {640, 480, 639, 479}, {5000, 10, 639, 10}, {10, 99999, 10, 479},
    };
    for (const ClampCase& c : cases) {
        headless::PushMouseMove(c.x, c.y);
        int x, y;
        // The cursor position changes as soon as the move is pushed, unlike key state, which waits
        // for dispatch.
        GetCursorPos(&x, &y);
        EXPECT_EQ(x, c.wantX) << c.x;
        EXPECT_EQ(y, c.wantY) << c.y;
        auto ms = Drain();
        // A move is posted even if clamping leaves the cursor where it was, as when 640, 480
        // follows 639, 479.
        ASSERT_EQ(ms.size(), 1u);
        EXPECT_EQ(PointX(ms[0].lParam), c.wantX);
        EXPECT_EQ(PointY(ms[0].lParam), c.wantY);
        // Button events bring their own coordinates, so they have to be clamped as well.
        headless::PushMouseButton(c.x, c.y, false, true);
        GetCursorPos(&x, &y);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
        // Releases the button, so the next case starts with nothing held.
        headless::PushMouseButton(c.x, c.y, false, false);
        Drain();
    }
}

TEST_F(HeadlessWindow, CursorChangesAreLoggedOncePerChange) {
    headless::ClearLog();
    EXPECT_EQ(CurrentCursor(), CursorKind::Normal);
    SetCursor(CursorKind::Attack);
    // Setting the same cursor again logs nothing, so five calls give four lines.
    SetCursor(CursorKind::Attack);
    SetCursor(CursorKind::PickUp);
    SetCursor(CursorKind::Interact);
    SetCursor(CursorKind::Normal);
    EXPECT_EQ(headless::Log(),
              (std::vector<std::string>{"cursor 1", "cursor 2", "cursor 3", "cursor 0"}));
    EXPECT_EQ(CurrentCursor(), CursorKind::Normal);
}

TEST_F(HeadlessWindow, ShutdownWakesAWaitingSender) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        SendMessage(window, kMsgUser, 0, 0);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Must come before join, since the sender may be blocked until the back end goes away.
    // TearDown calls Shutdown again, so a second call has to be harmless.
    Shutdown();
    t.join();
    EXPECT_TRUE(done);
}
