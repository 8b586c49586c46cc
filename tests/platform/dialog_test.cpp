/*
 * Runs modal dialogs on the headless backend and checks the messages their procedures get, the
 * lines logged and the pixels painted. DialogRun holds the test's thread until the dialog ends, so
 * whatever ends it has to be arranged beforehand: the procedure itself, a worker thread, or
 * messages and input already queued. The procedures report through shared globals, which the
 * fixture resets before each test; g_dialog turning nonzero at init tells the others that the
 * dialog exists. The painting test needs no window, as it hands a DialogView straight to
 * PaintDialog.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dialog_paint.h"
#include "tests/platform/window_fixture.h"

using namespace plat;
using wintest::HeadlessWindow;

namespace {

// The log is in UTF-8 while plain literals are compiled to CP949, so expected log lines with
// Korean text have to start as char8_t.
std::string U8(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

bool LogHas(const std::string& line) {
    for (const std::string& l : headless::Log())
        if (l == line) return true;
    return false;
}

struct DialogSeen {
    u32 message;
    WParam wParam;
};
// Filled by the dialog procedures on the thread inside DialogRun. It has no lock, so the workers
// leave it alone and share only the atomics.
std::vector<DialogSeen> g_seen;
std::atomic<WindowId> g_dialog{0};
// Taken during init because VersionProc later overwrites the text of control 1016.
std::string g_statusAtInit;

// Drives itself to the end: init stores the label, the paint posts command 1017, and that command
// changes the label and ends the dialog with 5.
LResult VersionProc(WindowId d, u32 m, WParam wp, LParam) {
    g_seen.push_back({m, wp});
    if (m == kMsgInitDialog) {
        g_dialog = d;
        g_statusAtInit = DialogGetText(d, 1016);
    }
    // Posted and not sent, so the command is handled after the paint has returned, which gives the
    // order the first test checks.
    if (m == kMsgPaint) PostMessage(d, kMsgCommand, 1017, 0);
    if (m == kMsgCommand && wp == 1017) {
        DialogSetText(d, 1016, "버전 확인이 되었습니다.");
        DialogEnd(d, 5);
    }
    return 0;
}

// Ends on command 1004 alone, with the same number as the result; any other command leaves the
// dialog open.
LResult DownloadProc(WindowId d, u32 m, WParam wp, LParam) {
    g_seen.push_back({m, wp});
    if (m == kMsgInitDialog) g_dialog = d;
    if (m == kMsgCommand && wp == 1004) DialogEnd(d, 1004);
    return 0;
}

class Dialogs : public HeadlessWindow {
  protected:
    void SetUp() override {
        HeadlessWindow::SetUp();
        g_seen.clear();
        g_dialog = 0;
        // Cleared after the base setup, so that a test sees just its own lines; some tests compare
        // the whole log or a line by its index.
        headless::ClearLog();
    }
    int Count(u32 message) {
        int n = 0;
        for (const auto& s : g_seen) n += s.message == message;
        return n;
    }
};

}  // namespace

TEST_F(Dialogs, InitThenOnePaintThenCommandsUntilEnd) {
    LResult r = DialogRun(155, window, VersionProc);
    EXPECT_EQ(r, 5);
    // Fatal on failure, because the next lines index the first three entries.
    ASSERT_GE(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].message, kMsgInitDialog);
    EXPECT_EQ(g_seen[1].message, kMsgPaint);
    EXPECT_EQ(g_seen[2].message, kMsgCommand);
    EXPECT_EQ(Count(kMsgPaint), 1);
    // The template's initial label, in CP949.
    EXPECT_EQ(g_statusAtInit, "업데이트 서버에 접속중입니다.");
    EXPECT_TRUE(LogHas("dialog 155 open"));
    EXPECT_TRUE(LogHas(U8(u8"dialog 155 text 1016 버전 확인이 되었습니다.")));
    EXPECT_TRUE(LogHas("dialog 155 end 5"));
    // The dialog and its controls are gone.
    EXPECT_FALSE(WindowExists(g_dialog));
    EXPECT_EQ(DialogGetText(g_dialog, 1016), "");
}

// The worker plays a download thread: it waits for the dialog, posts progress to both bars and
// then cancels. The test's own thread stays in DialogRun and handles the posts.
TEST_F(Dialogs, DownloadThreadPostsProgressAndCancel) {
    std::atomic<int> seenAt50{-1};
    std::thread worker([&] {
        while (g_dialog == 0) std::this_thread::yield();
        WindowId d = g_dialog;
        WindowId total = DialogItem(d, 1010);
        WindowId file = DialogItem(d, 1011);
        EXPECT_NE(total, 0);
        EXPECT_NE(file, total);
        PostMessage(total, kMsgProgressSetPos, 50, 0);
        PostMessage(file, kMsgProgressSetPos, 250, 0);  // past the end: 100
        // Wait until the queue thread has handled both.
        while (ProgressPosition(d, 1011) != 100) std::this_thread::yield();
        // Bar 1010 was posted to first and the queue keeps its order, so once bar 1011 shows 100
        // the 50 has been handled too.
        seenAt50 = ProgressPosition(d, 1010);
        PostMessage(d, kMsgCommand, 1004, 0);
    });
    LResult r = DialogRun(103, window, DownloadProc);
    worker.join();
    EXPECT_EQ(r, 1004);
    EXPECT_EQ(seenAt50, 50);
    EXPECT_TRUE(LogHas("dialog 103 progress 1010 50"));
    EXPECT_TRUE(LogHas("dialog 103 progress 1011 100"));
    EXPECT_EQ(g_seen[0].message, kMsgInitDialog);
}

// The message sent is the one that ends the dialog, so the sender must be released even though
// DialogEnd runs while it waits. If the send never returned, the join would hang.
TEST_F(Dialogs, CommandSentFromAnotherThreadWaitsForItsHandling) {
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        while (g_dialog == 0) std::this_thread::yield();
        SendMessage(g_dialog, kMsgCommand, 1004, 0);
        returned = true;
    });
    EXPECT_EQ(DialogRun(103, window, DownloadProc), 1004);
    worker.join();
    EXPECT_TRUE(returned);
}

// The key and the mouse press are queued before the dialog opens and must not reach the owner,
// while messages posted to the owner still do. Hence exactly the two user messages are expected,
// in order.
TEST_F(Dialogs, OwnerGetsNoInputWhileTheDialogIsOpen) {
    wintest::Calls().clear();
    headless::PushKey('A', true);
    headless::PushMouseButton(1, 1, false, true);
    PostMessage(window, kMsgUser + 9, 0, 0);
    PostMessage(window, kMsgUser + 10, 0, 0);  // ends the dialog below
    // The owner ends the dialog: its second message makes it post the cancel command to g_dialog,
    // which DownloadProc has set at init.
    wintest::Handler() = [](WindowId w, u32 m, WParam wp, LParam lp) -> LResult {
        if (m == kMsgUser + 10) PostMessage(g_dialog, kMsgCommand, 1004, 0);
        return DefWindowProc(w, m, wp, lp);
    };
    DialogRun(103, window, DownloadProc);
    std::vector<u32> got;
    for (const auto& c : wintest::Calls()) got.push_back(c.message);
    EXPECT_EQ(got, (std::vector<u32>{kMsgUser + 9, kMsgUser + 10}));
}

// A quit during the dialog gives -1 from DialogRun and is not used up there: the next GetMessage
// still returns 0 with the exit code 4, so the main loop ends as well.
TEST_F(Dialogs, QuitEndsTheDialogAndReachesTheMainLoop) {
    auto proc = [](WindowId d, u32 m, WParam, LParam) -> LResult {
        if (m == kMsgInitDialog) g_dialog = d;
        if (m == kMsgPaint) PostQuitMessage(4);
        return 0;
    };
    EXPECT_EQ(DialogRun(155, window, proc), -1);
    Message m;
    EXPECT_EQ(GetMessage(&m), 0);
    EXPECT_EQ(m.wParam, 4u);
}

// An id the template lacks reads as empty text, but setting a text on it works: the text can be
// read back and the item then has a nonzero id.
TEST_F(Dialogs, TextsOfControlsOutsideTheTemplate) {
    auto proc = [](WindowId d, u32 m, WParam, LParam) -> LResult {
        if (m == kMsgInitDialog) {
            EXPECT_EQ(DialogGetText(d, 1013), "파일을 받고 있습니다.");
            EXPECT_EQ(DialogGetText(d, 4242), "");
            DialogSetText(d, 4242, "abc");
            EXPECT_EQ(DialogGetText(d, 4242), "abc");
            EXPECT_NE(DialogItem(d, 4242), 0);
            DialogEnd(d, 1);
        }
        return 0;
    };
    EXPECT_EQ(DialogRun(103, window, proc), 1);
    EXPECT_TRUE(LogHas("dialog 103 text 4242 abc"));
    EXPECT_EQ(DialogItem(12345, 1), 0);  // no such dialog
}

TEST_F(Dialogs, MessageBoxAndShellAreLoggedInUtf8) {
    EXPECT_EQ(MessageBox(window, "초기화에러", "초기화실패", kMbIconError), kIdOk);
    EXPECT_TRUE(ShellOpen("Patcher.exe"));
    EXPECT_FALSE(ShellOpen(""));
    // The box is logged with its flags in hex, then the caption, then the text, which is the
    // reverse of the argument order. The refused empty ShellOpen leaves no line.
    EXPECT_EQ(headless::Log(),
              (std::vector<std::string>{U8(u8"messagebox 0x10 초기화실패: 초기화에러"),
                                        "shell Patcher.exe"}));
}

TEST_F(Dialogs, ClickOnCancelIsTheCancelCommand) {
    struct Case {
        int downX, downY, upX, upY;
        bool cancels;
    };
    // Dialog 103 is 360x310 pixels in the middle of the screen; its Cancel
    // button is at dialog units (68, 124, 48x12) below a 20-pixel caption.
    int fx = (640 - 360) / 2, fy = (480 - 310) / 2;
    int bx = fx + 68 * 2 + 48, by = fy + 20 + 124 * 2 + 12;
    const Case cases[] = {
        {bx, by, bx, by, true},
        {bx, by, bx + 200, by, false},  // released elsewhere
        {10, 10, bx, by, false},        // pressed elsewhere
        {10, 10, 10, 10, false},
    };
    for (const Case& c : cases) {
        // SetUp clears these once per test, but each case opens its own dialog; an old g_dialog
        // would name one that has ended.
        g_seen.clear();
        g_dialog = 0;
        headless::PushMouseButton(c.downX, c.downY, false, true);
        headless::PushMouseButton(c.upX, c.upY, false, false);
        // Without a cancel nothing would end the dialog, so the owner is sent a message that it
        // answers with command 77. The result then tells the two ways apart: 1004 from the button,
        // 77 from here.
        if (!c.cancels) PostMessage(window, kMsgUser, 0, 0);  // then end it this way
        wintest::Handler() = [](WindowId w, u32 m, WParam wp, LParam lp) -> LResult {
            if (m == kMsgUser) PostMessage(g_dialog, kMsgCommand, 77, 0);
            return DefWindowProc(w, m, wp, lp);
        };
        auto proc = [](WindowId d, u32 m, WParam wp, LParam) -> LResult {
            g_seen.push_back({m, wp});
            if (m == kMsgInitDialog) g_dialog = d;
            if (m == kMsgCommand) DialogEnd(d, static_cast<LResult>(wp));
            return 0;
        };
        EXPECT_EQ(DialogRun(103, window, proc), c.cancels ? 1004 : 77)
            << c.downX << "," << c.downY << " " << c.upX << "," << c.upY;
    }
}

TEST(DialogPaint, BarsFillByPositionAndTheScreenShowsAround) {
    DialogView v;
    v.open = true;
    v.frame = {100, 100, 300, 200};
    v.captionUtf8 = "Caption";
    DialogView::Item bar;
    bar.kind = DialogItemKind::Progress;
    bar.rect = {120, 150, 204, 14};
    bar.position = 50;
    v.items.push_back(bar);
    DialogView::Item button;
    button.kind = DialogItemKind::Button;
    button.rect = {200, 250, 96, 24};
    button.textUtf8 = "Cancel";
    v.items.push_back(button);
    std::vector<u32> px;
    PaintDialog(v, &px);
    ASSERT_EQ(px.size(), 640u * 480u);
    auto at = [&](int x, int y) { return px[y * 640 + x]; };
    EXPECT_EQ(at(10, 10), 0u);  // outside: transparent
    // The last pixel inside the frame, 100 + 300 - 1 and 100 + 200 - 1; its top byte is the alpha,
    // here opaque.
    EXPECT_EQ(at(399, 299) >> 24, 0xFFu);
    EXPECT_EQ(at(420, 150), 0u);
    // Filled up to half of the inner width (200 pixels from x = 122).
    EXPECT_EQ(at(130, 157), 0xFF000080u);
    // The bar is 204 wide with a 2-pixel edge on each side, so the inside runs from 122 to 321. At
    // position 50 the fill covers 100 pixels, 122 to 221.
    EXPECT_EQ(at(221, 157), 0xFF000080u);
    EXPECT_NE(at(223, 157), 0xFF000080u);
    v.items[0].position = 100;
    PaintDialog(v, &px);
    EXPECT_EQ(at(321, 157), 0xFF000080u);
    // The buffer is reused: painting a closed dialog has to wipe the earlier pixels, or the old
    // dialog would stay over the screen.
    v.open = false;
    PaintDialog(v, &px);
    EXPECT_EQ(at(200, 200), 0u);
}

TEST_F(Dialogs, BarsSetBySendOnTheQueueThread) {
    auto proc = [](WindowId d, u32 m, WParam, LParam) -> LResult {
        if (m == kMsgInitDialog) {
            SendMessage(DialogItem(d, 1010), kMsgProgressSetPos, 40, 0);
            SendMessage(DialogItem(d, 1011), kMsgProgressSetPos, 75, 0);
        }
        if (m == kMsgPaint) DialogEnd(d, 0);
        return 0;
    };
    EXPECT_EQ(DialogRun(103, window, proc), 0);
    // The sends during init are logged in the order made, so the first bar's line is the second in
    // the log, with one line ahead of it.
    EXPECT_EQ(headless::Log()[1], "dialog 103 progress 1010 40");
}
